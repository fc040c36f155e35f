#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "app/child_frame.h"
#include "app/command_line.h"
#include "app/language.h"
#include "app/main_frame.h"
#include "app/quit_signals.h"
#include "app/single_instance.h"
#include "app/varnel_app.h"
#include "model/work_dir.h"
#include "views/palette_colours.h"
#include "views/tree_view.h"

namespace {

// `--screenshot <png>`: after the files are opened and the first item is
// shown, saves a picture of the main window and quits (for documentation).
int TakeScreenshot(CVarnelApp &varnel, const QString &out) {
    CMainFrame *frame = varnel.mainFrame();
    frame->resize(1200, 800);
    for (CChildFrame *child : frame->childFrames()) child->waitForLoad();
    if (CChildFrame *child = frame->activeChild()) {
        CAsn1TreeView *tree = child->treeView();
        const auto &store = child->document().store();
        // Show a node a few levels down, as a user's click would.
        auto node = child->document().first_top_level();
        for (int depth = 0; depth < 2 && node != CAsn1TreeView::kNoNode; ++depth) {
            const auto childNode = store.first_child(node);
            if (childNode == CAsn1TreeView::kNoNode) break;
            node = childNode;
        }
        if (node != CAsn1TreeView::kNoNode) {
            node = store.next_sibling(node) != CAsn1TreeView::kNoNode ? store.next_sibling(node)
                                                                      : node;
            tree->tree()->setCurrentIndex(tree->model()->indexOf(node));
        }
    }
    QTimer::singleShot(200, frame, [frame, out] {
        const bool ok = frame->grab().save(out);
        QApplication::exit(ok ? 0 : 1);
    });
    return QApplication::exec();
}

}  // namespace

int main(int argc, char **argv) {
    if (const auto status = AnswerWithoutWindows(argc, argv)) return *status;
    QApplication app(argc, argv);
#ifdef VARNEL_APP_ID
    QGuiApplication::setDesktopFileName(QStringLiteral(VARNEL_APP_ID));
#endif
    QString error;
    const CommandLine line = ParseCommandLine(app.arguments(), &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "varnel: %s\nTry 'varnel --help'.\n", qPrintable(error));
        return 1;
    }
    // VARNEL_PALETTE=dark: Qt's Fusion style with a dark palette, for trying
    // the panes on one where the desktop has none.
    if (qgetenv("VARNEL_PALETTE") == "dark") {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(palette_colours::darkPalette());
    }
    // The language first: the windows are made in it.
    app::Language language = app::savedLanguage();
    if (!line.language.isEmpty()) {
        const auto chosen = app::parseLanguage(line.language);
        if (!chosen) {
            std::fprintf(stderr, "varnel: unknown language '%s' (zh or en)\n",
                         qPrintable(line.language));
            return 1;
        }
        language = *chosen;
    }
    app::applyLanguage(language);
    SingleInstance instance;
    if (line.handsOver() &&
        instance.HandOverOrServe(line.files) == SingleInstance::Start::handedOver)
        return 0;
    InstallQuitSignals();
    // Working directories of viewers killed during a load (SIGKILL cannot be caught).
    varnel::remove_stale_work_dirs();
    CVarnelApp varnel;
    if (!varnel.InitInstance(line.files, line.definitions)) return 1;
    CMainFrame *frame = varnel.mainFrame();
    instance.Serve(frame, [frame](const QString &path) { frame->openFiles({path}); });
    if (!line.screenshot.isEmpty()) return TakeScreenshot(varnel, line.screenshot);
    return app.exec();
}
