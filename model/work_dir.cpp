#include "model/work_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#endif

namespace varnel {

namespace {

// Loads running at once in one process: one per document window at most.
constexpr int kSlots = 64;
std::atomic<std::atomic<bool> *> running[kSlots];

// Whether the process is gone for sure. Unknown counts as alive.
bool process_gone(qint64 pid) {
#ifdef _WIN32
    (void)pid;
    return false;
#else
    if (pid <= 0 || pid != qint64(pid_t(pid))) return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#endif
}

bool owned_by_me(const QString &path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid();
#endif
}

}  // namespace

QString work_dir_template() {
    return QDir::tempPath() +
           QStringLiteral("/varnel-%1-XXXXXX").arg(QCoreApplication::applicationPid());
}

int remove_stale_work_dirs(const QString &temp_dir) {
    const QDir dir(temp_dir.isEmpty() ? QDir::tempPath() : temp_dir);
    static const QRegularExpression shape(QStringLiteral("^varnel-([0-9]{1,10})-[A-Za-z0-9]{6}$"));
    int removed = 0;
    const QStringList names = dir.entryList({QStringLiteral("varnel-*")},
                                            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = shape.match(name);
        if (!m.hasMatch()) continue;
        const qint64 pid = m.captured(1).toLongLong();
        if (pid == QCoreApplication::applicationPid() || !process_gone(pid)) continue;
        const QString path = dir.filePath(name);
        if (!owned_by_me(path)) continue;
        if (QDir(path).removeRecursively()) ++removed;
    }
    return removed;
}

void cancel_every_load() {
    for (auto &slot : running) {
        std::atomic<bool> *flag = slot.load();
        if (flag) flag->store(true);
    }
}

RunningLoad::RunningLoad(std::atomic<bool> *cancel) {
    for (int i = 0; i < kSlots; ++i) {
        std::atomic<bool> *expected = nullptr;
        if (running[i].compare_exchange_strong(expected, cancel)) {
            slot_ = i;
            return;
        }
    }
}

RunningLoad::~RunningLoad() {
    if (slot_ >= 0) running[slot_].store(nullptr);
}

}  // namespace varnel
