#include "app/varnel_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include "app/app_identity.h"
#include "app/main_frame.h"
#include "oidconfig/default_config.h"
#include "oidconfig/oidconfig.h"

CVarnelApp::CVarnelApp() = default;
CVarnelApp::~CVarnelApp() = default;

CVarnelApp::ConfigWrite CVarnelApp::writeDefaultConfig(const QString &dir) {
    const std::string_view bytes = quodex::default_config_text();
    if (bytes.empty()) return ConfigWrite::failed;
    QFile file(QDir(dir).filePath(QString::fromLatin1(quodex::CONFIG_FILE_NAME)));
    // NewOnly creates with O_EXCL: fails on any existing name, links included.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return file.exists() || QFileInfo(file.fileName()).isSymLink() ? ConfigWrite::exists
                                                                       : ConfigWrite::failed;
    }
    const qint64 size = qint64(bytes.size());
    const bool ok = file.write(bytes.data(), size) == size && file.flush();
    file.close();
    if (!ok) {
        file.remove();  // ours: made exclusively above
        return ConfigWrite::failed;
    }
    return ConfigWrite::written;
}

bool CVarnelApp::InitInstance(const QStringList &files) {
    QCoreApplication::setOrganizationName(app::organisationName());
    QCoreApplication::setApplicationName(app::applicationName());
    QGuiApplication::setWindowIcon(app::appIcon());

    mainFrame_ = std::make_unique<CMainFrame>();
    // A failure here is not fatal: each load falls back on its own copy.
    writeDefaultConfig(QDir::currentPath());
    mainFrame_->show();
    // Like dropped files: every one, each in its own window.
    mainFrame_->openFiles(files);
    return true;
}
