// Starting the viewer: the command line, the single running instance (real
// viewer processes talking over the local socket) and the icon the desktop
// shows for it.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <memory>

#include "app/app_identity.h"
#include "app/command_line.h"
#include "app/single_instance.h"
#include "app/varnel_app.h"
#include "gui_support.h"

namespace {

// Largest difference of one premultiplied channel between two pixels.
int PixelDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                     std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QByteArray Frame(const QByteArray &json) {
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(json.size()), frame.data());
    return frame + json;
}

// A viewer process in the test's private runtime, configuration and working
// directories, with its hand-over log on stderr.
class Viewer {
  public:
    Viewer(const QString &root, const QStringList &args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("varnel.instance.debug=true"));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{message}"));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(root + QStringLiteral("/files"));
        process_.start(QStringLiteral(VARNEL_BINARY), args);
    }
    ~Viewer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Waits for a log line that starts with `prefix`; returns the rest.
    QString WaitFor(const QString &prefix, int ms = 20000) {
        QDeadlineTimer deadline(ms);
        while (true) {
            log_ += QString::fromUtf8(process_.readAllStandardError());
            for (const QString &line : log_.split(QLatin1Char('\n')))
                if (line.startsWith(prefix)) {
                    log_.remove(0, log_.indexOf(line) + line.size());
                    return line.mid(prefix.size());
                }
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return {};
            process_.waitForReadyRead(100);
        }
    }
    // The exit status once the process ended by itself, -1 when it did not.
    int Finish(int ms = 20000) {
        if (!process_.waitForFinished(ms) || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        return process_.exitCode();
    }
    QProcess &process() { return process_; }

  private:
    QProcess process_;
    QString log_;
};

}  // namespace

class LaunchTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        runtime_ = qgetenv("XDG_RUNTIME_DIR");
        root_ = std::make_unique<QTemporaryDir>();
        QDir dir(root_->path());
        for (const char *sub : {"runtime", "config", "files"}) dir.mkdir(QLatin1String(sub));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        files_ = dir.filePath(QStringLiteral("files"));
        for (const char *name : {"a.der", "b.der", "c.der", "shot.der"}) {
            QFile file(files_ + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(gui_test::SampleDer());
        }
    }
    void cleanup() {
        if (runtime_.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtime_);
        root_.reset();
    }

    void hands_over_or_not_by_option_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("handsOver");
        QTest::addColumn<QStringList>("files");
        const QString cwd = QDir::currentPath();
        QTest::newRow("files") << QStringList{"a.der", "/x/b.pem"} << true
                               << QStringList{cwd + "/a.der", "/x/b.pem"};
        QTest::newRow("nothing") << QStringList{} << true << QStringList{};
        QTest::newRow("new window")
            << QStringList{"--new-window", "a.der"} << false << QStringList{cwd + "/a.der"};
        QTest::newRow("screenshot") << QStringList{"a.der", "--screenshot", "s.png"} << false
                                    << QStringList{cwd + "/a.der"};
        QTest::newRow("modules of the run's own")
            << QStringList{"--asn1", "m.asn1", "a.der"} << false << QStringList{cwd + "/a.der"};
        QTest::newRow("file named like an option")
            << QStringList{"--", "--new-window"} << true << QStringList{cwd + "/--new-window"};
    }
    void hands_over_or_not_by_option() {
        QFETCH(QStringList, args);
        QFETCH(bool, handsOver);
        QFETCH(QStringList, files);
        QString error;
        const CommandLine line = ParseCommandLine(QStringList{"varnel"} + args, &error);
        QCOMPARE(error, QString());
        QCOMPARE(line.handsOver(), handsOver);
        QCOMPARE(line.files, files);
    }

    void command_line_mistakes() {
        QString error;
        ParseCommandLine({"varnel", "--no-such-option"}, &error);
        QVERIFY(error.contains("no-such-option"));
        error.clear();
        ParseCommandLine({"varnel", "--screenshot"}, &error);
        QVERIFY(!error.isEmpty());
    }

    // --version and --help answer on a machine without any display.
    void version_and_help_without_display() {
        for (const char *option : {"--version", "--help"}) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(QLatin1String(name));
            process.setProcessEnvironment(env);
            process.start(QStringLiteral(VARNEL_BINARY), {QLatin1String(option)});
            QVERIFY(process.waitForFinished(20000));
            QCOMPARE(process.exitCode(), 0);
            const QString out = QString::fromUtf8(process.readAllStandardOutput());
            if (qstrcmp(option, "--version") == 0)
                QVERIFY2(out.startsWith("varnel "), qPrintable(out));
            else
                for (const char *listed : {"--new-window", "--screenshot", "--version"})
                    QVERIFY2(out.contains(QLatin1String(listed)), qPrintable(out));
        }
    }

    // A second `varnel FILE...` gives its files to the running viewer and
    // ends; --screenshot keeps its file to itself.
    void second_start_hands_files_to_running_viewer() {
        Viewer first(root_->path(), {});
        QVERIFY(!first.WaitFor("listening on ").isEmpty());

        Viewer second(root_->path(), {"a.der", files_ + "/b.der"});  // relative and absolute
        QCOMPARE(second.Finish(), 0);
        QCOMPARE(first.WaitFor("opened "), files_ + "/a.der");
        QCOMPARE(first.WaitFor("opened "), files_ + "/b.der");

        const QString png = root_->path() + "/shot.png";
        Viewer shot(root_->path(), {"--screenshot", png, "shot.der"});
        QCOMPARE(shot.Finish(), 0);
        QVERIFY(QFile::exists(png));
        // The first viewer takes hand-overs in order: had it been given
        // shot.der, that would come before c.der.
        Viewer third(root_->path(), {"c.der"});
        QCOMPARE(third.Finish(), 0);
        QCOMPARE(first.WaitFor("opened "), files_ + "/c.der");
    }

    // A viewer killed outright leaves its socket file; the next start finds
    // nobody listening there, replaces it and serves the starts after it.
    void socket_of_crashed_viewer_is_replaced() {
        QString socket;
        {
            Viewer crashed(root_->path(), {});
            socket = crashed.WaitFor("listening on ");
            QVERIFY(!socket.isEmpty());
            crashed.process().kill();
            QVERIFY(crashed.process().waitForFinished());
        }
        QVERIFY(QFile::exists(socket));

        Viewer next(root_->path(), {"a.der"});
        QCOMPARE(next.WaitFor("replacing stale socket "), socket);
        QCOMPARE(next.WaitFor("listening on "), socket);
        Viewer later(root_->path(), {"b.der"});
        QCOMPARE(later.Finish(), 0);
        QCOMPARE(next.WaitFor("opened "), files_ + "/b.der");
    }

    // What arrives on the socket is checked: frames of the wrong shape or
    // size are dropped and the viewer goes on serving.
    void serving_viewer_checks_frames_and_removes_its_socket() {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root_->path() + "/runtime"));
        auto instance = std::make_unique<SingleInstance>();
        QCOMPARE(instance->HandOverOrServe({}), SingleInstance::Start::serving);
        QStringList opened;
        instance->Serve(nullptr, [&opened](const QString &path) { opened << path; });

        QByteArray huge(4, '\0');
        qToBigEndian<quint32>(SingleInstance::kMaxFrame + 1, huge.data());
        const QByteArray bad[] = {
            huge,
            Frame("not json"),
            Frame(R"({"paths": ["/a"]})"),
            Frame(R"({"files": "/a"})"),
            Frame(R"({"files": ["/a", 3]})"),
            Frame(R"({"files": [""]})"),
        };
        for (const QByteArray &frame : bad) {
            QLocalSocket socket;
            socket.connectToServer(SingleInstance::ServerName());
            QVERIFY(socket.waitForConnected(2000));
            socket.write(frame);
            QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
            QCOMPARE(socket.readAll(), QByteArray());
        }
        QLocalSocket good;
        good.connectToServer(SingleInstance::ServerName());
        QVERIFY(good.waitForConnected(2000));
        good.write(Frame(R"({"files": ["/x/a.der", "/x/b.der"]})"));
        QTRY_COMPARE(good.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(good.readAll(), QByteArray("ok\n"));
        QTRY_COMPARE(opened, (QStringList{"/x/a.der", "/x/b.der"}));
        // A viewer that ends normally takes its socket with it.
        const QString socket = SingleInstance::ServerName();
        QVERIFY(QFile::exists(socket));
        instance.reset();
        QVERIFY(!QFile::exists(socket));
    }

    // The window icon and the icon installed for the desktop (rendered from
    // the SVG) are one picture: only anti-aliased edges may differ a little.
    // --print lists the files without any display; its exit status says
    // the worst outcome.
    void print_without_display() {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(files_);
        process.start(QStringLiteral(VARNEL_BINARY), {"--print", "a.der", "gone.der"});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 2);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(out.startsWith("file\tDER\t1\ta.der\n0\t4\t"), qPrintable(out));
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 QStringLiteral("varnel: gone.der: No such file or directory\n"));
        process.start(QStringLiteral(VARNEL_BINARY), {"--print", "--encapsulated", "b.der"});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);
    }

#ifndef Q_OS_WIN
    // SIGTERM during a load: the load stops, its working directory goes, and
    // the viewer ends. A directory a killed viewer left is removed at start.
    void quit_signal_removes_the_working_directory() {
        const QString tmp = root_->path() + QStringLiteral("/tmp");
        QVERIFY(QDir().mkdir(tmp));
        QProcess ended;  // tells its process id, then ends
        ended.start(QStringLiteral("sh"), {"-c", "echo $$"});
        QVERIFY(ended.waitForFinished());
        const QString stale =
            tmp +
            QStringLiteral("/varnel-%1-Ab12Cd").arg(QString::fromLatin1(ended.readAll()).trimmed());
        QVERIFY(QDir().mkdir(stale));
        {
            // A SEQUENCE of 6,000,000 NULLs: a load of some seconds.
            QFile big(files_ + QStringLiteral("/big.der"));
            QVERIFY(big.open(QIODevice::WriteOnly));
            big.write(QByteArray::fromHex("3084005B8D80"));
            big.write(QByteArray("\x05\x00", 2).repeated(6000000));
        }
        QProcess viewer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root_->path() + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root_->path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        viewer.setProcessEnvironment(env);
        viewer.setWorkingDirectory(files_);
        viewer.start(QStringLiteral(VARNEL_BINARY), {"--new-window", "big.der"});
        auto workDirs = [&] {
            return QDir(tmp).entryList({QStringLiteral("varnel-*")}, QDir::Dirs);
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            !workDirs().isEmpty() && !workDirs().contains(stale.section('/', -1)), 20000);
        viewer.terminate();  // SIGTERM
        QVERIFY(viewer.waitForFinished(20000));
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(workDirs(), QStringList());
    }
#endif

    void window_icon_is_the_installed_icon() {
        QImage installed(QStringLiteral(VARNEL_SOURCE_DIR "/packaging/icons/png/varnel-128.png"));
        QVERIFY(!installed.isNull());
        installed = installed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage drawn = app::appIcon().pixmap(128, 128).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(drawn.size(), installed.size());
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (PixelDifference(drawn.pixel(x, y), installed.pixel(x, y)) > 40) ++differing;
        QVERIFY2(differing < 64, qPrintable(QString::number(differing)));
    }

  private:
    QByteArray runtime_;  // the test process's own, restored after each case
    std::unique_ptr<QTemporaryDir> root_;
    QString files_;
};

QTEST_MAIN(LaunchTest)
#include "launch_test.moc"
