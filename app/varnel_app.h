// The application object: start-up, the default configuration file and the
// main window.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <memory>

class CMainFrame;

class CVarnelApp {
  public:
    // Where the recent-file list is kept (QSettings organisation and application).
    static const QString kOrganisation;
    static const QString kApplication;
    // The default configuration, embedded in the program.
    static const QString kDefaultConfigResource;
    static const QString kConfigFileName;

    CVarnelApp();
    ~CVarnelApp();

    // Writes the default configuration when missing, creates and shows the
    // main window and opens the first file named in `files` (the command
    // line without the program name). False when start-up failed.
    bool InitInstance(const QStringList &files);

    CMainFrame *main_frame() const { return main_frame_.get(); }

    enum class ConfigWrite { written, exists, failed };
    // Creates `Varnel.cfg` in `dir` from the embedded default, exclusively:
    // an existing file (or a link of that name, dangling or not) is never
    // replaced or followed. A partly written file is removed again.
    static ConfigWrite WriteDefaultConfig(const QString &dir);
    static QByteArray DefaultConfigBytes();

    // The program's icon, drawn once.
    static QIcon AppIcon();

  private:
    std::unique_ptr<CMainFrame> main_frame_;
};
