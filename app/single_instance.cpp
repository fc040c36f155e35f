#include "app/single_instance.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>
#include <optional>
#include <utility>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// QT_LOGGING_RULES="varnel.instance.debug=true" shows what the hand-over does.
Q_LOGGING_CATEGORY(lcInstance, "varnel.instance", QtWarningMsg)

namespace {

constexpr int kConnectMs = 2000;
constexpr int kAnswerMs = 5000;       // a viewer busy loading a large file answers late
constexpr int kIncompleteMs = 10000;  // a client that never finishes its frame is dropped
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
const QString kFilesKey = QStringLiteral("files");

QString UserKey() {
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

// The X display without its screen number: ":0.0" and ":0" are one display.
QString XDisplayKey(QString display) {
    static const QRegularExpression screen(QStringLiteral("(:\\d+)\\.\\d+$"));
    return display.replace(screen, QStringLiteral("\\1"));
}

QString DisplayKey() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) return XDisplayKey(qEnvironmentVariable("DISPLAY"));
    if (platform.startsWith(QLatin1String("wayland")))
        return qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    return {};
}

QString Sanitised(QString name) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    return name.replace(unsafe, QStringLiteral("_"));
}

QByteArray Frame(const QStringList &files) {
    QJsonObject object;
    object.insert(kFilesKey, QJsonArray::fromStringList(files));
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(json.size()), frame.data());
    return frame + json;
}

// The files of a frame's JSON, or nothing when it is not the expected shape.
std::optional<QStringList> ParseFiles(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonValue value = doc.object().value(kFilesKey);
    if (!value.isArray()) return std::nullopt;
    QStringList files;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString() || item.toString().isEmpty()) return std::nullopt;
        files << item.toString();
    }
    return files;
}

void Raise(QWidget *window) {
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

SingleInstance::~SingleInstance() = default;  // closing the server removes its socket

QString SingleInstance::ServerName() {
    QString name =
        QStringLiteral("varnel-") + UserKey() + QLatin1Char('-') + QGuiApplication::platformName();
    const QString display = DisplayKey();
    if (!display.isEmpty()) name += QLatin1Char('-') + display;
    name = Sanitised(name);
#ifdef Q_OS_UNIX
    // Qt makes sure the directory is the user's own, mode 0700, and creates
    // a private one when $XDG_RUNTIME_DIR is not set.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!dir.isEmpty()) return QDir(dir).filePath(name);
#endif
    return name;
}

SingleInstance::Send SingleInstance::SendFiles(const QString &name, const QStringList &files) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectMs)) {
        switch (socket.error()) {
            case QLocalSocket::ServerNotFoundError:
                return Send::noServer;
            case QLocalSocket::ConnectionRefusedError:
                return Send::refused;
            default:
                qCDebug(lcInstance) << "cannot reach the running viewer:" << socket.errorString();
                return Send::noAnswer;
        }
    }
    socket.write(Frame(files));
    if (!socket.waitForBytesWritten(kConnectMs)) return Send::noAnswer;
    QByteArray answer;
    while (answer.size() < kAnswer.size() && socket.waitForReadyRead(kAnswerMs))
        answer += socket.readAll();
    if (answer != kAnswer) {
        // The frame is in the socket: a viewer that is only busy opens the files
        // when it gets to them, so this process must not open them a second time.
        qWarning(
            "varnel: the running viewer has not answered yet; it opens the files when it "
            "is free (--new-window starts a viewer of its own)");
    }
    return Send::taken;
}

bool SingleInstance::Listen(const QString &name, bool replaceStale) {
    if (replaceStale) {
        // Connection refused: a socket file nobody listens on, left by a viewer
        // that ended without closing it.
        qCDebug(lcInstance).noquote() << "replacing stale socket" << name;
        QLocalServer::removeServer(name);
    }
    // Only after a failed connection: with UserAccessOption Qt moves its new
    // socket into place over any file of that name, a live viewer's included.
    if (!server_.listen(name)) {
        qCDebug(lcInstance).noquote() << "cannot listen on" << name << server_.errorString();
        return false;
    }
    qCDebug(lcInstance).noquote() << "listening on" << server_.fullServerName();
    return true;
}

SingleInstance::Start SingleInstance::HandOverOrServe(const QStringList &files) {
    const QString name = ServerName();
    // Starting viewers take turns: two at once must not both find no viewer
    // and listen, nor remove each other's socket.
    const QString lockName = name + QStringLiteral(".lock");
    QLockFile lock(QDir::isAbsolutePath(lockName) ? lockName : QDir::temp().filePath(lockName));
    if (!lock.tryLock(kConnectMs + kAnswerMs))
        qCDebug(lcInstance) << "going on without the start-up lock" << lock.error();
    switch (SendFiles(name, files)) {
        case Send::taken:
            qCDebug(lcInstance) << "handed over" << files.size() << "file(s)";
            return Start::handedOver;
        case Send::noServer:
            return Listen(name, false) ? Start::serving : Start::alone;
        case Send::refused:
            return Listen(name, true) ? Start::serving : Start::alone;
        case Send::noAnswer:
            break;
    }
    return Start::alone;
}

void SingleInstance::Serve(QWidget *window, std::function<void(const QString &)> open) {
    window_ = window;
    open_ = std::move(open);
    const QList<QStringList> pending = std::exchange(pending_, {});
    for (const QStringList &files : pending) Deliver(files);
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        QTimer::singleShot(kIncompleteMs, socket, [socket] { socket->abort(); });
        OnReadyRead(socket);  // data that came with the connection
    }
}

void SingleInstance::OnReadyRead(QLocalSocket *socket) {
    if (socket->bytesAvailable() < 4) return;
    uchar head[4];
    socket->peek(reinterpret_cast<char *>(head), 4);
    const qint64 length = qFromBigEndian<quint32>(head);
    if (length > kMaxFrame) {
        qCDebug(lcInstance) << "dropped a frame of" << length << "bytes";
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + length) return;
    socket->skip(4);
    const auto files = ParseFiles(socket->read(length));
    if (!files) {
        qCDebug(lcInstance) << "dropped a malformed frame";
        socket->abort();
        return;
    }
    socket->write(kAnswer);
    socket->flush();
    socket->disconnectFromServer();
    // Answer first: opening a large file takes a while, the sender need not wait.
    const QStringList taken = *files;
    QTimer::singleShot(0, this, [this, taken] {
        if (open_)
            Deliver(taken);
        else
            pending_ << taken;
    });
}

void SingleInstance::Deliver(const QStringList &files) {
    for (const QString &path : files) {
        open_(path);
        qCDebug(lcInstance).noquote() << "opened" << path;
    }
    if (window_) Raise(window_);
}
