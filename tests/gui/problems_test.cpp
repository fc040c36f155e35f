// The problems pane: one row per error or warning line of the dump, and a
// chosen row shows its item in the tree, the hex view and the details.
#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <memory>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "gui_support.h"
#include "views/hex_view.h"
#include "views/info_view.h"
#include "views/problems_view.h"
#include "views/tree_view.h"

using gui_test::Sandbox;

namespace {

// SEQUENCE { INTEGER of no octets (error), BOOLEAN 05 (error: not DER),
// GeneralizedTime 2050 (warning: past 32-bit time), UTF8String "hello" }.
QByteArray TwoErrorsAndAWarning() {
    return gui_test::Hex(
               "301d"
               "0200"
               "010105"
               "180f") +
           QByteArray("20500101000000Z") + gui_test::Hex("0c05") + QByteArray("hello");
}

}  // namespace

class ProblemsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        sandbox_ = std::make_unique<Sandbox>();
        frame_ = std::make_unique<CMainFrame>();
        frame_->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    }
    void cleanup() {
        frame_.reset();
        sandbox_.reset();
    }

    void lists_each_diagnostic_with_its_item() {
        CChildFrame *child = Open(TwoErrorsAndAWarning());
        QVERIFY(child->outcome().shown());
        QCOMPARE(child->outcome().errors, 2);
        QCOMPARE(child->outcome().warnings, 1);
        const ProblemsModel *model = child->problemsView()->model();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->columnCount(), int(ProblemsModel::kColumnCount));
        const QStringList expected[] = {
            {"错误", "INTEGER", "2", "Object has zero length."},
            {"错误", "BOOLEAN", "4", "BOOLEAN '05' has non-DER encoding."},
            {"警告", "GeneralizedTime", "7",
             "Time value cannot be represented in a 32-bit time_t."},
        };
        for (int row = 0; row < 3; ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->index(row, column).data().toString();
            QCOMPARE(cells, expected[row]);
        }
        QCOMPARE(child->problemsView()->title()->text(),
                 QStringLiteral("问题：2 个错误，1 个警告"));
    }

    void click_and_keys_show_the_item_everywhere() {
        CChildFrame *child = Open(TwoErrorsAndAWarning());
        QTableView *table = child->problemsView()->table();
        CAsn1TreeView *tree = child->treeView();
        Click(table, 1);  // the BOOLEAN
        QCOMPARE(tree->document().store().record(tree->currentNode()).offset, 4);
        QCOMPARE(tree->document().store().label(tree->currentNode()), "BOOLEAN");
        QCOMPARE(child->hexView()->control()->CaretOffset(), 4u);
        QVERIFY(child->hexView()->selectedItem() ==
                tree->document().store().record(tree->currentNode()));
        QVERIFY(child->infoView()->detailText().contains(QStringLiteral("BOOLEAN")));
        QVERIFY(child->infoView()->detailText().contains(QStringLiteral("non-DER")));

        QTest::keyClick(table, Qt::Key_Down);  // the GeneralizedTime's warning
        QCOMPARE(tree->document().store().record(tree->currentNode()).offset, 7);
        QCOMPARE(child->hexView()->control()->CaretOffset(), 7u);
        QVERIFY(child->infoView()->detailText().contains(QStringLiteral("32-bit")));
        QCOMPARE(tree->tree()->currentIndex(), tree->model()->indexOf(tree->currentNode()));
    }

    // A Name whose one RDN lists "B" before "A": fine for the engine, out of
    // DER order for the viewer, whose row comes once its check has run.
    void lists_the_viewers_own_findings_after_the_dumps() {
        CChildFrame *child =
            Open(gui_test::Hex("30163114"
                               "300806035504030c0142"
                               "300806035504030c0141"));
        const ProblemsModel *model = child->problemsView()->model();
        QTRY_COMPARE(model->rowCount(), 1);
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(0, column).data().toString();
        QCOMPARE(cells, QStringList({"警告", "SET", "2",
                                     "[查看器] SET OF 的元素未按编码顺序排列（X.690 11.6）"}));
        QVERIFY(model->index(0, ProblemsModel::kMessageColumn)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("DER 中 SET OF 的元素")));
        QCOMPARE(child->problemsView()->title()->text(),
                 QStringLiteral("问题：0 个错误，1 个警告"));
        Click(child->problemsView()->table(), 0);
        CAsn1TreeView *tree = child->treeView();
        QCOMPARE(tree->document().store().record(tree->currentNode()).offset, 2);
    }

    void empty_for_a_clean_file_and_for_a_failed_load() {
        CChildFrame *clean = Open(gui_test::SampleDer());
        QVERIFY(clean->outcome().shown());
        QCOMPARE(clean->problemsView()->model()->rowCount(), 0);
        QCOMPARE(clean->problemsView()->title()->text(), QStringLiteral("问题：无"));
        CChildFrame *missing =
            gui_test::Loaded(frame_->openPath(sandbox_->MissingFile(QStringLiteral("gone.der"))));
        QCOMPARE(missing->problemsView()->model()->rowCount(), 0);
    }

  private:
    CChildFrame *Open(const QByteArray &bytes) {
        CChildFrame *child =
            gui_test::Loaded(frame_->openPath(sandbox_->File(QStringLiteral("in.der"), bytes)));
        QApplication::processEvents();
        return child;
    }
    static void Click(QTableView *table, int row) {
        const QRect rect = table->visualRect(table->model()->index(row, 3));
        QVERIFY(rect.isValid());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }

    std::unique_ptr<Sandbox> sandbox_;
    std::unique_ptr<CMainFrame> frame_;
};

QTEST_MAIN(ProblemsTest)
#include "problems_test.moc"
