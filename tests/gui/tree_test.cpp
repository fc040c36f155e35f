// The tree pane over hand-written dumps: shapes the engine rarely writes,
// expanding and collapsing, and how clicks and caret moves reach items that
// are collapsed or outside the first top-level item.
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "gui_support.h"
#include "model/document.h"
#include "model/selection.h"
#include "views/hex_view.h"
#include "views/info_view.h"
#include "views/tree_view.h"

using NodeId = CAsn1TreeView::NodeId;

namespace {

// Rows on screen as "depth:label".
QStringList Rows(const CAsn1TreeView &tree) {
    QStringList rows;
    const DumpTreeModel *m = tree.model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex i = m->index(r, 0);
        rows << QStringLiteral("%1:%2")
                    .arg(i.data(DumpTreeModel::DepthRole).toInt())
                    .arg(i.data().toString());
    }
    return rows;
}

// Levels 0, 1, 2, 1, 2 over 12 bytes: A holds B (holds C) and D (holds E).
const char kBranches[] =
    "^0 0 2 10 : A\n"
    "^1 2 2 2 : B\n"
    "^2 4 2 0 : C\n"
    "^1 6 2 4 : D\n"
    "^2 8 2 2 : E\n"
    "e1\n";

}  // namespace

class TreeTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        document_ = std::make_unique<varnel::Document>();
        selection_ = std::make_unique<varnel::Selection>(*document_);
        panes_ = std::make_unique<QWidget>();
        tree_ = new CAsn1TreeView(*document_, *selection_, panes_.get());
        hex_ = new CAsn1HexView(*document_, *selection_, panes_.get());
        info_ = new CAsn1InfoView(*document_, *selection_, panes_.get());
        tree_->setGeometry(0, 0, 300, 400);
        hex_->setGeometry(300, 0, 700, 300);
        info_->setGeometry(300, 300, 700, 100);
        panes_->resize(1000, 400);
        panes_->show();
    }
    void cleanup() {
        panes_.reset();
        selection_.reset();
        document_.reset();
    }

    void shapes_data() {
        QTest::addColumn<QString>("dump");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("second level-2 item under the second level-1 item")
            << QString(kBranches) << QStringList{"0:A", "1:B", "2:C", "1:D", "2:E"};
        QTest::newRow("level skipped back into an earlier branch")
            << QStringLiteral(
                   "^0 0 2 8 : A\n^1 2 2 2 : B\n^2 4 2 0 : C\n^1 6 2 2 : D\n"
                   "^3 8 2 0 : X\n")
            << QStringList{"0:A", "1:B", "2:C", "3:X", "1:D"};
        QTest::newRow("only the first top-level item is expanded")
            << QStringLiteral("^0 0 2 2 : A\n^1 2 2 0 : B\n^0 4 2 2 : C\n^1 6 2 0 : D\n")
            << QStringList{"0:A", "1:B", "0:C"};
        QString deep;
        QStringList deep_rows;
        for (int level = 0; level < 16; ++level) {
            deep +=
                QStringLiteral("^%1 %2 2 %3 : L%1\n").arg(level).arg(2 * level).arg(30 - 2 * level);
            deep_rows << QStringLiteral("%1:L%1").arg(level);
        }
        QTest::newRow("sixteen levels, each under its own parent") << deep << deep_rows;
        QTest::newRow("no record line") << QStringLiteral("text only\n") << QStringList{};
    }
    void shapes() {
        QFETCH(QString, dump);
        QFETCH(QStringList, rows);
        Load(dump.toStdString());
        QCOMPARE(Rows(*tree_), rows);
    }

    void keys_and_buttons_expand_and_collapse() {
        Load(kBranches);
        DumpTreeControl *control = tree_->tree();
        control->setFocus();
        Click(1);                                // B
        QTest::keyClick(control, Qt::Key_Left);  // collapses B
        QCOMPARE(Rows(*tree_), (QStringList{"0:A", "1:B", "1:D", "2:E"}));
        QTest::keyClick(control, Qt::Key_Left);  // to the parent
        QCOMPARE(tree_->currentNode(), NodeId(0));
        QVERIFY(info_->detailText().contains(QStringLiteral("类型      :  A\r\n")));
        QTest::keyClick(control, Qt::Key_Left);  // collapses A
        QCOMPARE(Rows(*tree_), QStringList{"0:A"});
        QTest::keyClick(control, Qt::Key_Asterisk, Qt::ShiftModifier);  // everything below A
        QCOMPARE(Rows(*tree_).size(), 5);

        // A press on D's button collapses D and shows D like a click.
        const QModelIndex d = tree_->model()->index(3, 0);
        const QRect button = DumpTreeDelegate::buttonRect(control->visualRect(d), 1);
        QTest::mouseClick(control->viewport(), Qt::LeftButton, {}, button.center());
        QCOMPARE(Rows(*tree_), (QStringList{"0:A", "1:B", "2:C", "1:D"}));
        QVERIFY(info_->detailText().contains(QStringLiteral("类型      :  D\r\n")));
        QCOMPARE(hex_->control()->CaretOffset(), 6u);
    }

    void caret_reveals_collapsed_items() {
        Load(kBranches);
        tree_->model()->collapse(0);
        hex_->control()->PlaceCaret(9, true, true);  // E's content
        QCOMPARE(tree_->currentNode(), NodeId(4));
        QVERIFY(tree_->model()->indexOf(4).isValid());
        QCOMPARE(tree_->tree()->currentIndex(), tree_->model()->indexOf(4));
        QVERIFY(info_->detailText().endsWith(QStringLiteral("数据      :\r\n e1\n")));
    }

    void caret_in_a_later_top_level_item_selects_there() {
        Load("^0 0 2 0 : A\n^0 2 2 2 : B\n^1 4 2 0 : C\n");
        hex_->control()->PlaceCaret(1, true, true);
        QCOMPARE(tree_->currentNode(), NodeId(0));
        hex_->control()->PlaceCaret(4, true, true);  // inside B, the second item: C
        QCOMPARE(tree_->currentNode(), NodeId(2));
        QVERIFY(hex_->selectedItem() == tree_->document().store().record(2));
        hex_->control()->PlaceCaret(3, true, true);  // B's header
        QCOMPARE(tree_->currentNode(), NodeId(1));
    }

    // The rows follow the expanded flags after every kind of change, and
    // each item is found at its row (or has none while hidden), whether the
    // rows are the items in order (kept without a list) or not.
    void rows_follow_expand_and_collapse() {
        Load(
            "^0 0 2 10 : A\n^1 2 2 2 : B\n^2 4 2 0 : C\n^1 6 2 4 : D\n^2 8 2 2 : E\n"
            "^0 12 2 2 : F\n^1 14 2 0 : G\n");
        DumpTreeModel *m = tree_->model();
        const varnel::DumpStore &store = tree_->document().store();
        auto expected = [&] {
            std::vector<NodeId> rows;
            std::vector<NodeId> pending;
            for (std::size_t t = store.top_level_count(); t-- > 0;)
                pending.push_back(store.top_level(t));
            while (!pending.empty()) {
                const NodeId id = pending.back();
                pending.pop_back();
                rows.push_back(id);
                if (!m->isExpanded(id)) continue;
                for (std::size_t k = store.child_count(id); k-- > 0;)
                    pending.push_back(store.child(id, k));
            }
            return rows;
        };
        const std::vector<std::pair<const char *, std::function<void()>>> steps = {
            {"expand everything", [&] { m->expandEverything(); }},
            {"collapse D (the rows' middle)", [&] { m->collapse(3); }},
            {"expand D", [&] { m->expand(3); }},
            {"collapse F (the rows' tail)", [&] { m->collapse(5); }},
            {"expand F", [&] { m->expand(5); }},
            {"collapse A", [&] { m->collapse(0); }},
            {"expand A's subtree", [&] { m->expandSubtree(0, false); }},
            {"collapse A's subtree", [&] { m->collapseSubtree(0); }},
            {"collapse everything", [&] { m->collapseEverything(); }},
            {"expand F's subtree", [&] { m->expandSubtree(5, false); }},
            {"expand A's subtree, F open", [&] { m->expandSubtree(0, false); }},
            {"reveal C after collapsing A",
             [&] {
                 m->collapse(0);
                 m->reveal(2);
             }},
        };
        for (const auto &[name, step] : steps) {
            step();
            const std::vector<NodeId> want = expected();
            std::vector<NodeId> got;
            for (int r = 0; r < m->rowCount(); ++r) got.push_back(m->nodeOf(m->index(r, 0)));
            QVERIFY2(got == want, name);
            for (NodeId id = 0; id < store.size(); ++id) {
                const auto at = std::find(want.begin(), want.end(), id);
                const int row = at == want.end() ? -1 : int(at - want.begin());
                QVERIFY2(m->indexOf(id).row() == row, name);
            }
        }
    }

  private:
    void Load(const std::string &dump) {
        varnel::LoadResult result;
        result.dump.load_text(dump);
        result.bytes = std::string(16, '\0');
        result.status = result.dump.empty() ? varnel::LoadResult::no_items : varnel::LoadResult::ok;
        document_->adopt(QStringLiteral("hand-written"), false, std::move(result));
        QApplication::processEvents();
    }
    void Click(int row) {
        DumpTreeControl *control = tree_->tree();
        const QRect rect = control->visualRect(tree_->model()->index(row, 0));
        QTest::mouseClick(control->viewport(), Qt::LeftButton, {}, rect.center());
    }

    std::unique_ptr<varnel::Document> document_;
    std::unique_ptr<varnel::Selection> selection_;
    std::unique_ptr<QWidget> panes_;
    CAsn1TreeView *tree_ = nullptr;
    CAsn1HexView *hex_ = nullptr;
    CAsn1InfoView *info_ = nullptr;
};

QTEST_MAIN(TreeTest)
#include "tree_test.moc"
