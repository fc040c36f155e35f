#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTimer>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "app/varnel_app.h"
#include "views/tree_view.h"

namespace {

// `--screenshot <png>`: after the files are opened and the first item is
// shown, saves a picture of the main window and quits (for documentation).
int TakeScreenshot(CVarnelApp &varnel, const QString &out) {
    CMainFrame *frame = varnel.mainFrame();
    frame->resize(1200, 800);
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
    QApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    QString screenshot;
    const auto at = files.indexOf(QStringLiteral("--screenshot"));
    if (at >= 0 && at + 1 < files.size()) {
        screenshot = files.at(at + 1);
        files.remove(at, 2);
    }
    CVarnelApp varnel;
    if (!varnel.InitInstance(files)) return 1;
    if (!screenshot.isEmpty()) return TakeScreenshot(varnel, screenshot);
    return app.exec();
}
