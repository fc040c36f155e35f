// Times opening a large file in the viewer and moving the hex caret in it:
//   gui_open_bench FILE [QUODEX]
// FILE is typically the 1,000,000-entry CRL of make_crl. QUODEX (default: the
// quodex beside this program's directory) is run first on the same file as
// the yardstick. Runs on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "app/varnel_app.h"
#include "bench/gui_bench_setup.h"
#include "model/engine_run.h"
#include "views/hex_view.h"
#include "views/item_actions.h"
#include "views/problems_view.h"
#include "views/search_bar.h"
#include "views/tree_view.h"

namespace {

using bench::Ms;
using bench::ResetPeak;
using bench::StatusKb;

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
    std::vector<double> caret_ms;
    for (int i = 0; i < kMoves; ++i) {
        const std::uint64_t offset = 200 + (size - 400) / (kMoves - 1) * std::uint64_t(i);
        t.start();
        hex->PlaceCaret(offset, true, true);
        QApplication::processEvents();
        caret_ms.push_back(Ms(t));
    }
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
    const double search_miss_ms =
        timed([&] { tree->searchBar()->findText(QStringLiteral("no such text"), true); });
    const double search_hit_ms =
        timed([&] { tree->searchBar()->findText(QStringLiteral("cRLNumber"), true); });
    const double hex_miss_ms =
        timed([&] { tree->searchBar()->findBytes(QStringLiteral("DE AD BE EF BA BE"), true); });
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
    std::printf("text search, no match        %.0f ms\n", search_miss_ms);
    std::printf("text search, match at end   %.0f ms\n", search_hit_ms);
    std::printf("hex search, no match         %.0f ms\n", hex_miss_ms);
    std::printf("go to offset                 %.1f ms\n", go_to_ms);
    std::printf("column widened (repaint)     %.0f ms\n", column_ms);
    std::printf("rows laid out again          %.0f ms\n", relayout_ms);
    std::printf("collapse all                 %.0f ms\n", collapse_ms);
    std::printf("expand all                   %.0f ms\n", expand_ms);
    std::printf("jump to the last item (End)   %.0f ms\n", last_item_ms);
    std::printf("save the whole item as DER   %.0f ms\n", save_ms);
    return 0;
}
