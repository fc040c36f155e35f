// The private working directories of loads: their names, the clean-up of
// those a killed viewer left behind, and stopping every running load when
// the program is told to end (so that each removes its directory).
#pragma once

#include <QString>
#include <atomic>

namespace varnel {

// Name prefix of a load's working directory in the temporary directory:
// "varnel-<pid>-" and six random characters.
QString work_dir_template();

// Removes the working directories in `temp_dir` (default: the temporary
// directory) that this user's processes left behind and whose process is
// gone (a viewer killed by SIGKILL during a load). Directories of running
// processes, and names of another shape, are left alone. Returns how many
// were removed. Where a process cannot be looked up, nothing is removed.
int remove_stale_work_dirs(const QString &temp_dir = QString());

// Sets the cancel flag of every load running now: each stops at its next
// item and removes its working directory. Async-signal-safe: a signal
// handler may call it.
void cancel_every_load();

// Registers a load's cancel flag while it exists (run_load makes one).
class RunningLoad {
  public:
    explicit RunningLoad(std::atomic<bool> *cancel);
    ~RunningLoad();
    RunningLoad(const RunningLoad &) = delete;
    RunningLoad &operator=(const RunningLoad &) = delete;

  private:
    int slot_ = -1;
};

}  // namespace varnel
