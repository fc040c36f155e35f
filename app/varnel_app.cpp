#include "app/varnel_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "app/app_identity.h"
#include "app/main_frame.h"
#include "oidconfig/default_config.h"
#include "oidconfig/oidconfig.h"

CVarnelApp::CVarnelApp() = default;
CVarnelApp::~CVarnelApp() = default;

namespace {

// Gives the finished file `from` the name `to` unless `to` exists (a link of
// that name included): a reader never sees a half-written file, and nothing
// is replaced.
bool publishWithoutReplacing(const QString &from, const QString &to) {
#ifdef Q_OS_UNIX
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    return QFile::rename(from, to);  // MoveFileEx without MOVEFILE_REPLACE_EXISTING
#endif
}

}  // namespace

CVarnelApp::ConfigWrite CVarnelApp::writeDefaultConfig(const QString &dir) {
    const std::string_view bytes = quodex::default_config_text();
    if (bytes.empty()) return ConfigWrite::failed;
    const QString target = QDir(dir).filePath(QString::fromLatin1(quodex::CONFIG_FILE_NAME));
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink()) return ConfigWrite::exists;
    // Written whole under a private name in the same directory first, so that
    // a second viewer starting meanwhile finds no file or a complete one.
    QTemporaryFile file(QDir(dir).filePath(QStringLiteral(".Varnel.cfg.XXXXXX")));
    if (!file.open()) return ConfigWrite::failed;
    const qint64 size = qint64(bytes.size());
    const bool ok = file.write(bytes.data(), size) == size && file.flush();
    file.close();
    if (!ok) return ConfigWrite::failed;  // the temporary file goes with `file`
    if (publishWithoutReplacing(file.fileName(), target)) {
#ifndef Q_OS_UNIX
        file.setAutoRemove(false);  // renamed, not linked
#endif
        return ConfigWrite::written;
    }
    const QFileInfo raced(target);
    return raced.exists() || raced.isSymLink() ? ConfigWrite::exists : ConfigWrite::failed;
}

bool CVarnelApp::InitInstance(const QStringList &files, const QStringList &definitionFiles) {
    QCoreApplication::setOrganizationName(app::organisationName());
    QCoreApplication::setApplicationName(app::applicationName());
    QGuiApplication::setWindowIcon(app::appIcon());

    mainFrame_ = std::make_unique<CMainFrame>();
    // A failure here is not fatal: each load falls back on its own copy.
    writeDefaultConfig(QDir::currentPath());
    mainFrame_->show();
    // The user's ASN.1 modules before the files they name.
    mainFrame_->loadStartDefinitions(definitionFiles);
    // Like dropped files: every one, each in its own window.
    mainFrame_->openFiles(files);
    return true;
}
