// Shared set-up of the window tests: every case runs in a sandbox of its own
// (current directory, temporary directory, settings), so that what a load
// leaves behind can be seen and no case sees another's recent-file list.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "app/child_frame.h"
#include "model/load_job.h"

namespace gui_test {

// Waits for the window's load to end (loads run on the loader thread).
inline CChildFrame *Loaded(CChildFrame *child) {
    if (!child->waitForLoad(120000)) qFatal("a load did not finish");
    return child;
}

inline QByteArray ReadSource(const QString &relative) {
    QFile file(QStringLiteral(VARNEL_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(relative));
    return file.readAll();
}

inline QByteArray SampleDer() {
    return ReadSource(QStringLiteral("samples/sample-cert.der"));
}
inline QByteArray SamplePem() {
    return ReadSource(QStringLiteral("samples/sample-cert.pem"));
}

class Sandbox {
  public:
    Sandbox() {
        QDir root(dir_.path());
        for (const char *sub : {"cwd", "tmp", "settings", "files"}) root.mkdir(QLatin1String(sub));
        cwd_ = root.filePath(QStringLiteral("cwd"));
        tmp_ = root.filePath(QStringLiteral("tmp"));
        files_ = root.filePath(QStringLiteral("files"));
        old_cwd_ = QDir::currentPath();
        old_tmp_ = qgetenv("TMPDIR");
        QDir::setCurrent(cwd_);
        qputenv("TMPDIR", QFile::encodeName(tmp_));
        const QString settings = root.filePath(QStringLiteral("settings"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
    }
    ~Sandbox() {
        // Loads still under way (cancelled ones too) end inside the sandbox.
        varnel::LoadJob::wait_for_idle();
        QDir::setCurrent(old_cwd_);
        if (old_tmp_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", old_tmp_);
    }
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    // Writes a fixture file outside the current directory; returns its path.
    QString File(const QString &name, const QByteArray &bytes) const {
        const QString path = QDir(files_).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write fixture %s", qPrintable(path));
        return path;
    }
    QString MissingFile(const QString &name) const { return QDir(files_).filePath(name); }

    // Whatever a load left in the temporary or the current directory
    // (a configuration file written on purpose excepted).
    QStringList Leftovers() const {
        QStringList found;
        const auto filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
        for (const QString &name : QDir(tmp_).entryList(filters)) found << "tmp/" + name;
        for (const QString &name : QDir(cwd_).entryList(filters)) {
            if (name != QLatin1String("Varnel.cfg")) found << "cwd/" + name;
        }
        return found;
    }

    const QString &cwd() const { return cwd_; }

  private:
    QTemporaryDir dir_;
    QString cwd_, tmp_, files_, old_cwd_;
    QByteArray old_tmp_;
};

inline QByteArray Hex(const char *text) {
    return QByteArray::fromHex(text);
}

}  // namespace gui_test
