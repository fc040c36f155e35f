// What the viewer benchmarks share: reading the process's memory figures,
// and the set-up each of them starts with (the file from the command line,
// a working directory with the default configuration as the current
// directory, and the console engine's time on the same file as the
// yardstick).
#pragma once

#include <sys/resource.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "app/varnel_app.h"
#include "bench/proc_memory.h"

namespace bench {

inline double Ms(const QElapsedTimer &t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// User + system CPU time in ms of this process (RUSAGE_SELF, all threads) or
// of its waited-for children (RUSAGE_CHILDREN): unlike elapsed time, it
// hardly moves with the machine's load.
inline double CpuMs(int who = RUSAGE_SELF) {
    rusage u{};
    getrusage(who, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
            double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

struct Setup {
    QString file;            // absolute path of FILE
    QString config;          // the default configuration in the working directory
    double quodexMs = 0;     // the console engine alone on FILE, as a process
    double quodexCpuMs = 0;  // its user + system CPU time
    qint64 dumpBytes = 0;    // the size of the dump it wrote
    std::unique_ptr<QTemporaryDir> work;
};

// Reads "NAME FILE [QUODEX]" (QUODEX defaults to the quodex beside the bench
// directory), makes the working directory and runs the yardstick. False
// (with a message) when the arguments or the engine do not serve.
inline bool Prepare(const char *name, Setup &s) {
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s FILE [QUODEX]\n", name);
        return false;
    }
    s.file = QFileInfo(args[1]).absoluteFilePath();
    const QString quodex = args.size() > 2
                               ? args[2]
                               : QDir(QCoreApplication::applicationDirPath()).filePath("../quodex");
    s.work = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(s.work->path());
    CVarnelApp::writeDefaultConfig(s.work->path());
    s.config = QDir(s.work->path()).filePath("Varnel.cfg");

    const QString dump = QDir(s.work->path()).filePath("dump");
    QElapsedTimer t;
    const double children_before = CpuMs(RUSAGE_CHILDREN);
    t.start();
    const int rc = QProcess::execute(quodex, {"-c" + s.config, "-f" + dump, "-e", s.file});
    s.quodexMs = Ms(t);
    s.quodexCpuMs = CpuMs(RUSAGE_CHILDREN) - children_before;
    s.dumpBytes = QFileInfo(dump).size();
    QFile::remove(dump);
    if (rc < 0) {
        std::fprintf(stderr, "cannot run %s\n", qPrintable(quodex));
        return false;
    }
    return true;
}

}  // namespace bench
