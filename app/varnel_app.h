// The application object: start-up, the default configuration file and the
// main window.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class CMainFrame;

class CVarnelApp {
  public:
    CVarnelApp();
    ~CVarnelApp();

    // Writes the default configuration when missing, creates and shows the
    // main window and opens every file named in `files` (the command
    // line without the program name), after the ASN.1 modules kept with the
    // preferences and those in `definitionFiles` (--asn1) are read. False
    // when start-up failed.
    bool InitInstance(const QStringList &files, const QStringList &definitionFiles = {});

    CMainFrame *mainFrame() const { return mainFrame_.get(); }

    enum class ConfigWrite { written, exists, failed };
    // Creates the configuration file (quodex::CONFIG_FILE_NAME) in `dir` from
    // the built-in default, exclusively: an existing file (or a link of that
    // name, dangling or not) is never replaced or followed. A partly written
    // file is removed again. The file is written under a private name and
    // then linked into place, so a reader never sees half of it.
    static ConfigWrite writeDefaultConfig(const QString &dir);

  private:
    std::unique_ptr<CMainFrame> mainFrame_;
};
