// The window thread during a background load of a large file:
//   gui_background_load_bench FILE [QUODEX]
// FILE is typically the 1,000,000-entry CRL of make_crl. Reports the console
// engine's time on the same file (the yardstick), the viewer's time until the
// tree shows the first rows and until the load is complete, the lateness of a
// 10 ms timer on the window thread meanwhile (the longest time an event
// waited), the resident memory the document costs, and how long a cancel
// takes until the window is gone and until the worker is idle again.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "app/varnel_app.h"
#include "bench/gui_bench_setup.h"
#include "model/load_job.h"
#include "views/tree_view.h"

namespace {

using bench::Ms;
using bench::ResetPeak;
using bench::StatusKb;

// A 10 ms timer that notes how late each of its shots comes.
class LatenessProbe {
  public:
    LatenessProbe() {
        timer_.setInterval(kIntervalMs);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = Ms(clock_);
            late_.push_back(std::max(0.0, now - last_ - kIntervalMs));
            last_ = now;
        });
    }
    void start() {
        late_.clear();
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    void stop() { timer_.stop(); }
    double max() const { return late_.empty() ? 0 : *std::max_element(late_.begin(), late_.end()); }
    double percentile(double p) const {
        if (late_.empty()) return 0;
        std::vector<double> sorted = late_;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::size_t(p * double(sorted.size() - 1))];
    }
    std::size_t shots() const { return late_.size(); }

  private:
    static constexpr int kIntervalMs = 10;
    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0;
    std::vector<double> late_;
};

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Setup setup;
    if (!bench::Prepare("gui_background_load_bench", setup)) return 2;
    const QString &file = setup.file;
    const double quodex_ms = setup.quodexMs;
    QElapsedTimer t;

    CMainFrame frame;
    frame.resize(1200, 800);
    frame.show();
    QApplication::processEvents();
    // A small document shown and closed first: the fonts and caches that
    // painting any document needs are part of the program's base, not of
    // the CRL's document (they add about 8 MB to the growth otherwise).
    {
        QTemporaryDir dir;
        const QString small = dir.filePath(QStringLiteral("small.der"));
        QFile out(small);
        if (!dir.isValid() || !out.open(QIODevice::WriteOnly)) return 2;
        out.write(QByteArray("\x30\x08\x02\x01\x05\x04\x03\x61\x62\x63", 10));
        out.close();
        CChildFrame *warm = frame.openPath(small);
        warm->waitForLoad();
        QApplication::processEvents();
        frame.grab();
        frame.findChild<QMdiArea *>()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    frame.grab();
    const long base_kb = StatusKb("VmRSS:");
    const long base_file_kb = StatusKb("RssFile:");
    ResetPeak();

    LatenessProbe probe;
    probe.start();
    const double cpu_before = bench::CpuMs();
    t.start();
    CChildFrame *child = frame.openPath(file);
    const double open_call_ms = Ms(t);
    double first_rows_ms = -1;
    // The first rows: polled at each probe shot, as a user would see them.
    QTimer rows;
    rows.setInterval(5);
    QObject::connect(&rows, &QTimer::timeout, [&] {
        if (first_rows_ms < 0 && child->treeView()->isVisible() &&
            child->treeView()->model()->rowCount() > 0) {
            frame.grab();
            first_rows_ms = Ms(t);
        }
    });
    rows.start();
    child->waitForLoad();
    const double loaded_ms = Ms(t);
    const long loaded_kb = StatusKb("VmRSS:");
    QApplication::processEvents();
    frame.grab();
    const double painted_ms = Ms(t);
    const double load_cpu_ms = bench::CpuMs() - cpu_before;
    if (first_rows_ms < 0) first_rows_ms = painted_ms;
    rows.stop();
    probe.stop();
    const long after_kb = StatusKb("VmRSS:");
    const long after_file_kb = StatusKb("RssFile:");
    const double store_mb = double(child->document().store().memory_used()) / 1048576;
    const long peak_kb = StatusKb("VmHWM:");
    const std::size_t items = child->document().store().size();
    // The list lays its rows out in slices after the first paint; once it
    // is done, its own per-row tables are part of the cost too.
    QElapsedTimer settle;
    settle.start();
    while (Ms(settle) < 3000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    const long settled_kb = StatusKb("VmRSS:");
    const long settled_peak_kb = StatusKb("VmHWM:");

    // Cancel half way through a second load of the same file.
    probe.start();
    CChildFrame *second = frame.openPath(file);
    QElapsedTimer wait;
    wait.start();
    while (Ms(wait) < std::min(1000.0, loaded_ms / 2)) QApplication::processEvents();
    t.start();
    second->cancelLoad();
    const double cancel_call_ms = Ms(t);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double window_gone_ms = Ms(t);
    const bool gone = frame.childFrames().size() == 1;
    varnel::LoadJob::wait_for_idle();
    const double idle_ms = Ms(t);
    probe.stop();

    std::printf("file                         %s (%lld bytes, %zu items)\n", qPrintable(file),
                static_cast<long long>(QFileInfo(file).size()), items);
    std::printf("quodex alone (process)       %.0f ms\n", quodex_ms);
    std::printf("open command returns         %.1f ms\n", open_call_ms);
    std::printf("first rows shown             %.0f ms\n", first_rows_ms);
    std::printf("load complete                %.0f ms = %.2fx quodex\n", loaded_ms,
                loaded_ms / quodex_ms);
    std::printf("  ... and painted            %.0f ms = %.2fx quodex\n", painted_ms,
                painted_ms / quodex_ms);
    std::printf("  CPU time (user + system)   %.0f ms = %.2fx quodex's %.0f ms\n", load_cpu_ms,
                load_cpu_ms / setup.quodexCpuMs, setup.quodexCpuMs);
    std::printf(
        "window thread lateness       max %.1f ms, 99th %.1f ms, median %.1f ms "
        "(%zu shots of a 10 ms timer)\n",
        probe.max(), probe.percentile(0.99), probe.percentile(0.5), probe.shots());
    std::printf("resident before open         %.1f MB\n", double(base_kb) / 1024);
    std::printf("growth once shown            %.1f MB\n", double(after_kb - base_kb) / 1024);
    std::printf("  before the first paint     %.1f MB\n", double(loaded_kb - base_kb) / 1024);
    std::printf("  of which mapped files      %.1f MB; the store's own tables and text %.1f MB\n",
                double(after_file_kb - base_file_kb) / 1024, store_mb);
    std::printf("growth once all rows laid out %.1f MB (3 s later)\n",
                double(settled_kb - base_kb) / 1024);
    std::printf("peak growth while loading    %.1f MB (%.1f MB with the rows laid out)\n",
                double(peak_kb - base_kb) / 1024, double(settled_peak_kb - base_kb) / 1024);
    std::printf("cancel: the call returns     %.1f ms (the load's window closed)\n",
                cancel_call_ms);
    std::printf("cancel: window deleted after %.1f ms%s\n", window_gone_ms,
                gone ? "" : " (WINDOW STILL THERE)");
    std::printf("cancel: worker idle after    %.0f ms (working files removed)\n", idle_ms);
    std::printf("cancel: lateness meanwhile   max %.1f ms\n", probe.max());
    return 0;
}
