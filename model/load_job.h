// A document load on the loader thread. The engine's state is process-wide,
// so loads run one at a time on one worker thread, in the order they were
// asked for; the window thread only queues them, watches their progress and
// takes their results.
//
//   auto *job = varnel::LoadJob::start(path, encapsulation_on, window);
//   connect(job, &LoadJob::finished, window, [=] { doc.adopt(path, on, job->take_result()); });
//   job->cancel();   // or delete job: finished() does not come afterwards
//
// A job belongs to the window thread. Deleting it cancels the load; the
// worker never touches the job, only a shared record the job points to, so a
// window may go away at any time while its load runs.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "model/engine_run.h"

namespace varnel {

class LoadJob : public QObject {
    Q_OBJECT
  public:
    // Queues a load of `path` with the configuration of the current directory
    // (the built-in default when there is none), as Document::load does.
    static LoadJob *start(const QString &path, bool encapsulation_on, QObject *parent = nullptr);
    ~LoadJob() override;

    const QString &path() const;
    bool encapsulation_on() const;

    // Stops the load: the engine is told to stop at its next item, the
    // worker drops whatever it made, and finished() is not emitted.
    void cancel();
    bool cancelled() const;
    // Still waiting for an earlier load to end.
    bool queued() const;
    // The share of the input done, 0 to 1; negative while not known.
    double progress() const;
    // Milliseconds since the engine started on this file (0 while queued).
    qint64 elapsed_ms() const;

    // The first items of the load while it runs (model/load_preview.h):
    // how many are ready, whether more will come before the end, and a
    // load result holding them (status ok once there is one), for
    // Document::adopt_preview(). The result's bytes are the input's first
    // bytes only.
    std::size_t preview_items() const;
    bool preview_closed() const;
    LoadResult take_preview() const;

    // The finished load, once: call after finished().
    LoadResult take_result();

    // Runs the window thread's events until no load is queued or running,
    // cancelled ones included (their working files are gone then). False
    // when `timeout_ms` passed first; a negative timeout waits as long as it
    // takes.
    static bool wait_for_idle(int timeout_ms = -1);
    // Loads queued or running, cancelled ones included.
    static int outstanding();

  signals:
    // The load ended (with whatever status): take_result() has it.
    void finished();

  private:
    struct Task;
    explicit LoadJob(std::shared_ptr<Task> task, QObject *parent);
    friend class LoadQueue;
    std::shared_ptr<Task> task_;
};

}  // namespace varnel
