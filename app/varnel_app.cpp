#include "app/varnel_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/main_frame.h"

const QString CVarnelApp::kOrganisation = QStringLiteral("应用程序向导生成的本地应用程序");
const QString CVarnelApp::kApplication = QStringLiteral("Varnel");
const QString CVarnelApp::kDefaultConfigResource = QStringLiteral(":/oidconfig/Varnel.cfg");
const QString CVarnelApp::kConfigFileName = QStringLiteral("Varnel.cfg");

CVarnelApp::CVarnelApp() = default;
CVarnelApp::~CVarnelApp() = default;

QByteArray CVarnelApp::DefaultConfigBytes() {
    QFile resource(kDefaultConfigResource);
    if (!resource.open(QIODevice::ReadOnly)) return {};
    return resource.readAll();
}

CVarnelApp::ConfigWrite CVarnelApp::WriteDefaultConfig(const QString &dir) {
    const QByteArray bytes = DefaultConfigBytes();
    if (bytes.isEmpty()) return ConfigWrite::failed;
    QFile file(QDir(dir).filePath(kConfigFileName));
    // NewOnly creates with O_EXCL: fails on any existing name, links included.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return file.exists() || QFileInfo(file.fileName()).isSymLink() ? ConfigWrite::exists
                                                                       : ConfigWrite::failed;
    }
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!ok) {
        file.remove();  // ours: made exclusively above
        return ConfigWrite::failed;
    }
    return ConfigWrite::written;
}

bool CVarnelApp::InitInstance(const QStringList &files) {
    QCoreApplication::setOrganizationName(kOrganisation);
    QCoreApplication::setApplicationName(kApplication);
    QGuiApplication::setWindowIcon(AppIcon());

    main_frame_ = std::make_unique<CMainFrame>();
    // A failure here is not fatal: each load falls back on its own copy.
    WriteDefaultConfig(QDir::currentPath());
    main_frame_->show();
    // Like a dropped file: the first one, by its full path.
    if (!files.isEmpty()) main_frame_->open_path(QFileInfo(files.front()).absoluteFilePath());
    return true;
}

QIcon CVarnelApp::AppIcon() {
    static const QIcon icon = [] {
        QPixmap pixmap(128, 128);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient bg(0, 0, 0, 128);
        bg.setColorAt(0, QColor(40, 90, 170));
        bg.setColorAt(1, QColor(20, 45, 100));
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(4, 4, 120, 120), 22, 22);
        // A small tree: one root, three children joined by lines.
        p.setPen(QPen(QColor(230, 236, 245), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(34, 34), QPointF(34, 96));
        for (int y : {56, 76, 96}) p.drawLine(QPointF(34, y), QPointF(58, y));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 80, 70));
        p.drawRect(QRectF(22, 22, 24, 18));
        const QColor fills[] = {QColor(90, 220, 110), QColor(255, 220, 60), QColor(255, 220, 60)};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(fills[i]);
            p.drawRect(QRectF(60, 48 + 20 * i, 44, 16));
        }
        p.end();
        return QIcon(pixmap);
    }();
    return icon;
}
