#include "model/load_job.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <atomic>

#include "model/load_control.h"
#include "oidconfig/default_config.h"
#include "oidconfig/oidconfig.h"

namespace varnel {

// What the worker and the window thread share. The worker reads the inputs,
// writes `result` and `state`; `job` is read and written on the window
// thread only.
struct LoadJob::Task {
    enum State { queued, running, done };
    QString path;
    bool encapsulation_on = false;
    QString config;
    QByteArray embedded_config;
    LoadControl control;
    std::atomic<int> state{queued};
    std::atomic<qint64> started_ms{-1};  // on the queue's clock
    LoadResult result;
    QPointer<LoadJob> job;  // window thread only
};

// The one worker thread and the loads waiting for it. Made on first use as
// a child of the application object, so that it lives on the window thread
// and ends (cancelling what is left and waiting for the worker) with it.
class LoadQueue : public QObject {
  public:
    static LoadQueue &instance() {
        static QPointer<LoadQueue> queue;
        if (!queue) queue = new LoadQueue(QCoreApplication::instance());
        return *queue;
    }

    void enqueue(const std::shared_ptr<LoadJob::Task> &task) {
        ++outstanding_;
        live_.push_back(task);
        pool_.start([this, task] {
            work(*task);
            QMetaObject::invokeMethod(
                this, [this, task] { deliver(task); }, Qt::QueuedConnection);
        });
    }

    qint64 now_ms() const { return clock_.elapsed(); }
    int outstanding() const { return outstanding_; }

  private:
    explicit LoadQueue(QObject *parent) : QObject(parent) {
        pool_.setMaxThreadCount(1);  // the engine's state is process-wide
        pool_.setObjectName(QStringLiteral("varnel-loader"));
        clock_.start();
    }
    ~LoadQueue() override {
        for (const auto &weak : live_) {
            if (auto task = weak.lock()) task->control.cancel = true;
        }
        pool_.waitForDone();
    }

    // On the worker thread.
    void work(LoadJob::Task &task) {
        if (task.control.cancel) {
            task.state = LoadJob::Task::done;
            return;
        }
        task.started_ms = clock_.elapsed();
        task.state = LoadJob::Task::running;
        LoadResult result = run_load(task.path, task.encapsulation_on, task.config,
                                     task.embedded_config, &task.control);
        // A cancelled load's dump is freed here, not on the window thread.
        if (!task.control.cancel) task.result = std::move(result);
        task.state = LoadJob::Task::done;
    }

    // On the window thread.
    void deliver(const std::shared_ptr<LoadJob::Task> &task) {
        --outstanding_;
        std::erase_if(live_, [](const std::weak_ptr<LoadJob::Task> &w) { return w.expired(); });
        LoadJob *job = task->job;
        if (job && !task->control.cancel) emit job->finished();
    }

    QThreadPool pool_;
    QElapsedTimer clock_;
    int outstanding_ = 0;
    std::vector<std::weak_ptr<LoadJob::Task>> live_;
};

LoadJob::LoadJob(std::shared_ptr<Task> task, QObject *parent)
    : QObject(parent), task_(std::move(task)) {}

LoadJob *LoadJob::start(const QString &path, bool encapsulation_on, QObject *parent) {
    auto task = std::make_shared<Task>();
    task->path = path;
    task->encapsulation_on = encapsulation_on;
    task->config = QDir::current().filePath(quodex::CONFIG_FILE_NAME);
    const std::string_view fallback = quodex::default_config_text();
    task->embedded_config = QByteArray(fallback.data(), qsizetype(fallback.size()));
    task->control.preview.start();  // the window shows the first items
    auto *job = new LoadJob(task, parent);
    task->job = job;
    LoadQueue::instance().enqueue(task);
    return job;
}

LoadJob::~LoadJob() {
    cancel();
}

const QString &LoadJob::path() const {
    return task_->path;
}

bool LoadJob::encapsulation_on() const {
    return task_->encapsulation_on;
}

void LoadJob::cancel() {
    task_->control.cancel = true;
}

bool LoadJob::cancelled() const {
    return task_->control.cancel;
}

bool LoadJob::queued() const {
    return task_->state == Task::queued;
}

double LoadJob::progress() const {
    const long long total = task_->control.total;
    if (total <= 0) return -1;
    return std::min(1.0, double(task_->control.done) / double(total));
}

qint64 LoadJob::elapsed_ms() const {
    const qint64 started = task_->started_ms;
    return started < 0 ? 0 : LoadQueue::instance().now_ms() - started;
}

std::size_t LoadJob::preview_items() const {
    return task_->control.preview.items();
}

bool LoadJob::preview_closed() const {
    return !task_->control.preview.open();
}

LoadResult LoadJob::take_preview() const {
    LoadPreview::Snapshot shot = task_->control.preview.take();
    LoadResult r;
    r.form_name = std::move(shot.form_name);
    r.bytes = std::move(shot.bytes);
    r.dump.load_text(shot.text);
    r.errors = static_cast<long>(r.dump.total_errors());
    r.warnings = static_cast<long>(r.dump.total_warnings());
    r.status = r.dump.empty() ? LoadResult::no_items : LoadResult::ok;
    return r;
}

LoadResult LoadJob::take_result() {
    task_->control.preview.stop();  // its copies are of no use now
    return std::move(task_->result);
}

int LoadJob::outstanding() {
    return LoadQueue::instance().outstanding();
}

bool LoadJob::wait_for_idle(int timeout_ms) {
    QDeadlineTimer deadline(timeout_ms < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeout_ms));
    while (outstanding() > 0) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (outstanding() > 0) QThread::msleep(2);
    }
    return true;
}

}  // namespace varnel
