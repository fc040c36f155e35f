// Times opening a large file in the viewer and moving the hex caret in it:
//   gui_open_bench FILE [QUODEX]
// FILE is typically the 1,000,000-entry CRL of make_crl. QUODEX (default: the
// quodex beside this program's directory) is run first on the same file as
// the yardstick. Runs on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
#include <time.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "app/varnel_app.h"
#include "bench/bench_clock.h"
#include "bench/gui_bench_setup.h"
#include "model/blanks.h"
#include "model/engine_run.h"
#include "model/item_search.h"
#include "model/selection.h"
#include "views/hex_view.h"
#include "views/item_actions.h"
#include "views/problems_view.h"
#include "views/search_bar.h"
#include "views/tree_view.h"

namespace {

using bench::Ms;
using bench::ResetPeak;
using bench::StatusKb;

// A search in the bar as the user runs it: the first slice in the command,
// the rest from the bar's timer until it is over.
struct SearchTimes {
    double total_ms = 0;    // until the hit is selected and painted
    double longest_ms = 0;  // the longest the window thread did not get back to its events
    double last_ms = 0;     // of which the last slice and the selection of the hit
    double cpu_ms = 0;      // CPU time of the window thread meanwhile
    // The most CPU time the window thread spent between two turns of its
    // event loop: the longest wait with the time the thread was not
    // running taken out (on a busy machine the elapsed waits include that).
    double longest_cpu_ms = 0;
};

// CPU time of the calling thread (exact, not sampled at the clock tick).
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The first value line of a 16-octet INTEGER near the end of the dump (a
// revoked entry's serial number, as the dump shows it in hex).
std::string LateSerial(const varnel::DumpStore &store) {
    int seen = 0;
    for (auto id = store.size(); id-- > 0;) {
        if (store.label(id) != "INTEGER" || store.line_count(id) == 0) continue;
        const std::string_view line = store.line(id, 0);
        if (line.size() >= 47 && ++seen == 5) return std::string(varnel::trimmed(line));
    }
    return {};
}

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::Setup setup;
    if (!bench::Prepare("gui_open_bench", setup)) return 2;
    const QString &file = setup.file;
    const QString &config = setup.config;
    const double quodex_ms = setup.quodexMs;
    const qint64 dump_bytes = setup.dumpBytes;
    QElapsedTimer t;

    CMainFrame frame;
    frame.resize(1200, 800);
    frame.show();
    QApplication::processEvents();
    frame.grab();  // the fonts of the window's texts belong to the base
    const long base_kb = StatusKb("VmRSS:");
    ResetPeak();

    // The open command as the user gives it: new window, load, first paint.
    t.start();
    CChildFrame *child = frame.openPath(file);
    child->waitForLoad();  // the load runs on the loader thread
    const double open_ms = Ms(t);
    QApplication::processEvents();
    frame.grab();
    const double first_paint_ms = Ms(t);
    const long peak_kb = StatusKb("VmHWM:");

    // The same steps one by one, in a second window.
    t.start();
    varnel::LoadResult result = varnel::run_load(file, false, config, {});
    const double load_ms = Ms(t);
    const std::size_t items = result.dump.size();
    CChildFrame second;
    second.resize(1000, 700);
    t.start();
    second.document().adopt(file, false, std::move(result));
    const double tree_ms = Ms(t);
    t.start();
    second.show();
    QApplication::processEvents();
    second.grab();
    const double second_paint_ms = Ms(t);

    // Caret moves in the first window, spread over the data; the first one
    // also pays for first-time work (fonts, caches) and is reported apart.
    hex::IHexCtrl *hex = child->hexView()->control();
    const std::uint64_t size = child->document().bytes().size();
    constexpr int kMoves = 41;
    const auto caretMoves = [&] {
        std::vector<double> ms;
        for (int i = 0; i < kMoves; ++i) {
            const std::uint64_t offset = 200 + (size - 400) / (kMoves - 1) * std::uint64_t(i);
            t.start();
            hex->PlaceCaret(offset, true, true);
            QApplication::processEvents();
            ms.push_back(Ms(t));
        }
        return ms;
    };
    std::vector<double> caret_ms = caretMoves();
    // The same once the list has laid its rows out (in slices, between
    // events) and the DER checks are done.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 6000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::vector<double> settled_ms = caretMoves();
    std::sort(settled_ms.begin(), settled_ms.end());
    // The commands of the tree pane, each with the event processing and
    // painting that follow it.
    CAsn1TreeView *tree = child->treeView();
    const auto timed = [&](auto &&command) {
        t.start();
        command();
        QApplication::processEvents();
        frame.grab();
        return Ms(t);
    };
    // A 0 ms timer comes round once each pass of the event loop: the gaps
    // between its shots are the waits of whatever else was queued.
    ItemSearchBar *bar = tree->searchBar();
    const auto searched = [&](auto &&command) {
        SearchTimes times;
        bench::Clock::time_point last = bench::Clock::now();
        double last_cpu = ThreadCpuMs();
        const auto shot = [&] {
            const double cpu = ThreadCpuMs();
            times.longest_ms = std::max(times.longest_ms, bench::ms_since(last));
            times.longest_cpu_ms = std::max(times.longest_cpu_ms, cpu - last_cpu);
            last = bench::Clock::now();
            last_cpu = cpu;
        };
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, shot);
        const double cpu_before = ThreadCpuMs();
        t.start();
        probe.start();
        command();  // runs the first slice
        shot();
        if (bar->searching()) {
            QEventLoop loop;
            QObject::connect(bar, &ItemSearchBar::searchFinished, &loop, &QEventLoop::quit);
            loop.exec();
            const double before = times.longest_ms;
            times.longest_ms = 0;
            shot();  // the last slice and the hit's selection
            times.last_ms = times.longest_ms;
            times.longest_ms = std::max(before, times.last_ms);
        }
        probe.stop();
        times.cpu_ms = ThreadCpuMs() - cpu_before;
        QApplication::processEvents();
        frame.grab();
        times.total_ms = Ms(t);
        return times;
    };
    const varnel::DumpStore &store = child->document().store();
    const varnel::FieldNames &names = child->document().field_names();
    const std::string serial = LateSerial(store);
    const QString serialText = QString::fromStdString(serial);
    // Elapsed and CPU time of ItemSearch::find alone.
    struct CallTimes {
        double ms, cpu_ms;
    };
    const auto one_call = [&](std::string_view query, varnel::DumpStore::NodeId from) {
        const double cpu_before = ThreadCpuMs();
        t.start();
        varnel::ItemSearch(query).find(store, from, true, &names);
        return CallTimes{Ms(t), ThreadCpuMs() - cpu_before};
    };
    // The window thread left alone for a while, as the yardstick of the waits.
    const SearchTimes idle = searched([&] {
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    const auto first = child->document().first_top_level();
    // In one call (no window), from the first item.
    const CallTimes miss_call = one_call("no such text", first);
    const CallTimes serial_call = one_call(serial, first);
    const CallTimes crl_number_call = one_call("cRLNumber", first);
    tree->ShowItem(first);
    const SearchTimes search_miss =
        searched([&] { bar->findText(QStringLiteral("no such text"), true); });
    const SearchTimes search_hit =
        searched([&] { bar->findText(QStringLiteral("cRLNumber"), true); });
    tree->ShowItem(first);
    const SearchTimes search_serial = searched([&] { bar->findText(serialText, true); });
    const bool serial_found = varnel::trimmed(store.line(tree->currentNode(), 0)) == serial;
    const SearchTimes hex_miss =
        searched([&] { bar->findBytes(QStringLiteral("DE AD BE EF BA BE"), true); });
    tree->ShowItem(first);
    const SearchTimes hex_serial = searched([&] { bar->findBytes(serialText, true); });
    const double go_to_ms = timed([&] { child->goToOffset(QString::number(size - 10)); });
    const double column_ms = timed([&] {
        tree->header()->resizeSection(kValueColumn, tree->header()->sectionSize(kValueColumn) + 40);
    });
    const double relayout_ms = timed([&] { tree->tree()->doItemsLayout(); });
    const double collapse_ms = timed([&] { tree->collapseEverything(); });
    const double expand_ms = timed([&] { tree->expandEverything(); });
    const double last_item_ms = timed([&] {
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QApplication::sendEvent(tree->tree(), &end);
    });
    const QString saved = QDir::temp().filePath(QStringLiteral("gui_open_bench_item.der"));
    const double save_ms = timed(
        [&] { tree->itemActions()->saveItem(tree->document().first_top_level(), saved, false); });
    QFile::remove(saved);

    const double first_caret_ms = caret_ms.front();
    caret_ms.erase(caret_ms.begin());
    std::sort(caret_ms.begin(), caret_ms.end());

    std::printf("file                         %s (%lld bytes)\n", qPrintable(file),
                static_cast<long long>(QFileInfo(file).size()));
    std::printf("items                        %zu\n", items);
    std::printf("dump size                    %.1f MB\n", double(dump_bytes) / 1e6);
    std::printf("quodex alone (process)       %.0f ms\n", quodex_ms);
    std::printf("open command (load + tree)   %.0f ms\n", open_ms);
    std::printf("  ... until first paint      %.0f ms = %.2fx quodex\n", first_paint_ms,
                first_paint_ms / quodex_ms);
    std::printf("  engine run + dump read     %.0f ms\n", load_ms);
    std::printf("  tree and hex hand-over     %.0f ms\n", tree_ms);
    std::printf("  first paint of the window  %.0f ms\n", second_paint_ms);
    std::printf("resident before open         %.1f MB\n", double(base_kb) / 1024);
    std::printf("peak while opening           %.1f MB (growth %.1f MB = %.2fx the dump)\n",
                double(peak_kb) / 1024, double(peak_kb - base_kb) / 1024,
                double(peak_kb - base_kb) * 1024 / double(dump_bytes));
    std::printf("caret move: first            %.2f ms\n", first_caret_ms);
    std::printf("caret move: median / max     %.2f / %.2f ms (of %zu)\n",
                caret_ms[caret_ms.size() / 2], caret_ms.back(), caret_ms.size());
    std::printf("  ... once the rows are laid out %.2f / %.2f ms\n",
                settled_ms[settled_ms.size() / 2], settled_ms.back());
    std::printf("serial number searched for   %s (%s)\n", serial.c_str(),
                serial_found ? "found" : "NOT FOUND");
    std::printf(
        "search in slices: whole search, its CPU time / longest wait of the window thread, of"
        " which the last slice and the hit's selection / longest CPU time between two turns\n");
    const auto print = [](const char *what, const SearchTimes &times) {
        std::printf("  %-26s %.0f, %.0f / %.1f, %.1f / %.1f ms\n", what, times.total_ms,
                    times.cpu_ms, times.longest_ms, times.last_ms, times.longest_cpu_ms);
    };
    print("(none: 2 s idle)", idle);
    print("text, no match", search_miss);
    print("text, cRLNumber at the end", search_hit);
    print("text, a late serial number", search_serial);
    print("hex, no match", hex_miss);
    print("hex, a late serial number", hex_serial);
    std::printf("search in one call (ItemSearch::find from the first item), its CPU time\n");
    std::printf("  text, no match             %.0f, %.0f ms\n", miss_call.ms, miss_call.cpu_ms);
    std::printf("  text, cRLNumber at the end %.0f, %.0f ms\n", crl_number_call.ms,
                crl_number_call.cpu_ms);
    std::printf("  text, a late serial number %.0f, %.0f ms\n", serial_call.ms, serial_call.cpu_ms);
    std::printf("go to offset                 %.1f ms\n", go_to_ms);
    std::printf("column widened (repaint)     %.0f ms\n", column_ms);
    std::printf("rows laid out again          %.0f ms\n", relayout_ms);
    std::printf("collapse all                 %.0f ms\n", collapse_ms);
    std::printf("expand all                   %.0f ms\n", expand_ms);
    std::printf("jump to the last item (End)   %.0f ms\n", last_item_ms);
    std::printf("save the whole item as DER   %.0f ms\n", save_ms);
    return 0;
}
