// Working directories: those of killed viewers are removed at start-up,
// those of running ones never; a load told to stop removes its own.
#include "model/work_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <thread>

#include "model/engine_run.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace varnel {
namespace {

#ifndef _WIN32
// The id of a process that has ended.
qint64 dead_pid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(WorkDirs, OnlyThoseOfEndedProcessesAreRemoved) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QDir dir(temp.path());
    const QString dead = QStringLiteral("varnel-%1-aB3xYz").arg(dead_pid());
    const QString mine = QStringLiteral("varnel-%1-Qw12er").arg(QCoreApplication::applicationPid());
    const QString parent = QStringLiteral("varnel-%1-Zz99zz").arg(::getppid());
    const QString other_shape = QStringLiteral("varnel-notes");
    for (const QString &name : {dead, mine, parent, other_shape}) ASSERT_TRUE(dir.mkdir(name));
    QFile dump(dir.filePath(dead + QStringLiteral("/temp")));
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    dump.write("^0 0 2 0 : NULL\n");
    dump.close();

    EXPECT_EQ(remove_stale_work_dirs(temp.path()), 1);
    QStringList left = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    QStringList expected{mine, parent, other_shape};
    expected.sort();
    EXPECT_EQ(left, expected);
}
#endif

// What a quit signal does: every running load stops and removes its
// working directory.
TEST(WorkDirs, CancelEveryLoadStopsARunningLoad) {
    QTemporaryDir temp, files;
    ASSERT_TRUE(temp.isValid() && files.isValid());
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    // A SEQUENCE of 2,000,000 NULLs: long enough to be stopped midway.
    std::string der("\x30\x84\x00\x3d\x09\x00", 6);
    der.reserve(der.size() + 4000000);
    for (int i = 0; i < 2000000; ++i) der.append("\x05\x00", 2);
    const QString input = files.filePath(QStringLiteral("nulls.der"));
    QFile f(input);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(der.data(), qint64(der.size()));
    f.close();

    LoadControl control;
    auto load = std::async(std::launch::async, [&] {
        return run_load(input, false, QStringLiteral(VARNEL_SOURCE_DIR "/oidconfig/Varnel.cfg"),
                        QByteArray(), &control)
            .status;
    });
    while (control.done.load() == 0 &&
           load.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    }
    cancel_every_load();
    ASSERT_EQ(load.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(load.get(), LoadResult::cancelled);
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
    if (saved.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", saved);
}

}  // namespace
}  // namespace varnel
