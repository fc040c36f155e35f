// The three panes of one document window working together: clicks, keys and
// caret moves, the detail text, the colours and the splitter proportions.
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <memory>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "gui_support.h"
#include "model/document.h"
#include "model/dump_text.h"
#include "views/hex_view.h"
#include "views/info_view.h"
#include "views/problems_view.h"
#include "views/search_bar.h"
#include "views/tree_view.h"

using gui_test::Sandbox;
using NodeId = CAsn1TreeView::NodeId;

namespace {

// In the sample certificate: the signature algorithm's SEQUENCE (35, 2, 13),
// its NULL parameters (48, 2, 0) and the serial number (13, 2, 20).
constexpr int kAlgorithmOffset = 35;
constexpr int kNullOffset = 48;
constexpr int kSerialOffset = 13;

// With the field line the definitions give, when there is one, and the
// fingerprints of the item's octets.
QString FixedLines(const QString &label, int offset, int header, int content, const QString &field,
                   const QByteArray &item) {
    auto print = [&](QCryptographicHash::Algorithm a) {
        return QString::fromLatin1(QCryptographicHash::hash(item, a).toHex(':').toUpper());
    };
    return QStringLiteral("类型      :  %1\r\n").arg(label) +
           (field.isEmpty() ? QString() : QStringLiteral("字段      :  %1\r\n").arg(field)) +
           QStringLiteral("起始位置  :  %1\r\n头长度    :  %2\r\n数据长度  :  %3 字节\r\n")
               .arg(offset)
               .arg(header)
               .arg(content) +
           QStringLiteral("SHA-1     :  ") + print(QCryptographicHash::Sha1) +
           QStringLiteral("\r\nSHA-256   :  ") + print(QCryptographicHash::Sha256) +
           QStringLiteral("\r\n");
}

QByteArray ItemOctets(const varnel::Document &doc, int offset, int size) {
    return QByteArray(doc.bytes().data() + offset, size);
}

}  // namespace

class PanesTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        sandbox_ = std::make_unique<Sandbox>();
        frame_ = std::make_unique<CMainFrame>();
        frame_->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
        QByteArray file = gui_test::SampleDer();
        file += gui_test::Hex("0500");  // trailing data after the first item
        path_ = sandbox_->File(QStringLiteral("cert.der"), file);
        child_ = gui_test::Loaded(frame_->openPath(path_));
        tree_ = child_->treeView();
        hex_ = child_->hexView();
        info_ = child_->infoView();
        QApplication::processEvents();
    }
    void cleanup() {
        frame_.reset();
        sandbox_.reset();
    }

    void click_fills_detail_and_moves_caret() {
        const NodeId null_node = NodeAt(kNullOffset);
        Click(null_node);
        QCOMPARE(tree_->currentNode(), null_node);
        const QString nullLines = FixedLines(QStringLiteral("NULL"), kNullOffset, 2, 0,
                                             QStringLiteral("parameters: NULL"),
                                             ItemOctets(tree_->document(), kNullOffset, 2));
        QCOMPARE(info_->detailText(), nullLines);
        QCOMPARE(info_->edit()->toPlainText(),
                 QString(nullLines).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QCOMPARE(hex_->control()->CaretOffset(), std::uint64_t(kNullOffset));
        QVERIFY(hex_->selectedItem() == tree_->document().store().record(null_node));

        // An item with continuation lines: the heading, then each line after a blank.
        const NodeId serial = NodeAt(kSerialOffset);
        Click(serial);
        QString expected = FixedLines(QStringLiteral("INTEGER"), kSerialOffset, 2, 20,
                                      QStringLiteral("serialNumber: CertificateSerialNumber"),
                                      ItemOctets(tree_->document(), kSerialOffset, 22)) +
                           QStringLiteral("数据      :\r\n");
        const auto lines = tree_->document().store().lines(serial);
        QVERIFY(!lines.empty());
        for (auto line : lines) expected += QLatin1Char(' ') + varnel::dump_text_to_qstring(line);
        QCOMPARE(info_->detailText(), expected);
        QCOMPARE(hex_->control()->CaretOffset(), std::uint64_t(kSerialOffset));
    }

    void colours_follow_the_selected_item_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<QList<int>>("colours");  // -1: the control's own
        const int R = 0x0000FF, G = 0x00FF00, Y = 0x00FFFF, none = -1;
        QTest::newRow("SEQUENCE, 4-byte header") << 4 << QList<int>{3, 4, 5, 7, 8, 12, 653, 654}
                                                 << QList<int>{none, R, G, G, Y, Y, Y, none};
        QTest::newRow("SEQUENCE, nested headers yellow")
            << kAlgorithmOffset << QList<int>{35, 36, 37, 48, 49, 50}
            << QList<int>{R, G, Y, Y, Y, none};
        QTest::newRow("empty NULL")
            << kNullOffset << QList<int>{47, 48, 49, 50} << QList<int>{none, R, G, none};
    }
    void colours_follow_the_selected_item() {
        QFETCH(int, item);
        QFETCH(QList<int>, offsets);
        QFETCH(QList<int>, colours);
        hex::HEXBYTECOLOR query;
        QVERIFY(!hex_->QueryByteColors(query));  // nothing selected yet
        Click(NodeAt(item));
        for (int i = 0; i < offsets.size(); ++i) {
            query = {};
            query.offset = std::uint64_t(offsets[i]);
            const bool coloured = hex_->QueryByteColors(query);
            QCOMPARE(coloured ? int(query.back) : -1, colours[i]);
            if (coloured) QCOMPARE(query.text, 0u);
        }
    }

    void caret_selects_innermost_item_data() {
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("item");
        QTest::newRow("outer header") << 1 << 0;
        QTest::newRow("first child's header") << 4 << 4;
        QTest::newRow("primitive content") << 20 << kSerialOffset;
        QTest::newRow("nested NULL header") << 49 << kNullOffset;
        QTest::newRow("last byte of the certificate") << 929 << 669;
    }
    void caret_selects_innermost_item() {
        QFETCH(int, caret);
        QFETCH(int, item);
        hex_->control()->PlaceCaret(std::uint64_t(caret), true, true);
        const NodeId node = tree_->currentNode();
        QVERIFY(node != CAsn1TreeView::kNoNode);
        QCOMPARE(tree_->document().store().record(node).offset, item);
        QVERIFY(hex_->selectedItem() == tree_->document().store().record(node));
        QVERIFY(info_->detailText().contains(QStringLiteral("起始位置  :  %1\r\n").arg(item)));
    }

    // The trailing NULL is a top-level item of its own: the caret there selects it.
    void caret_after_first_item_selects_the_next_item() {
        Click(NodeAt(kSerialOffset));
        hex_->control()->PlaceCaret(930, true, true);  // the trailing NULL
        QCOMPARE(hex_->control()->CaretOffset(), 930u);
        const NodeId node = tree_->currentNode();
        QVERIFY(node != CAsn1TreeView::kNoNode);
        QCOMPARE(tree_->document().store().record(node).offset, 930);
        QCOMPARE(tree_->document().store().parent(node), CAsn1TreeView::kNoNode);
        QVERIFY(hex_->selectedItem() == tree_->document().store().record(node));
    }

    void keyboard_selection_shows_the_item() {
        Click(NodeAt(kAlgorithmOffset));
        tree_->tree()->setFocus();
        QTest::keyClick(tree_->tree(), Qt::Key_Down);  // its first child, the OID
        const NodeId node = tree_->currentNode();
        QCOMPARE(tree_->document().store().record(node).offset, kAlgorithmOffset + 2);
        QCOMPARE(hex_->control()->CaretOffset(), std::uint64_t(kAlgorithmOffset + 2));
        QVERIFY(hex_->selectedItem() == tree_->document().store().record(node));
        QVERIFY(info_->detailText().contains(QStringLiteral("起始位置  :  37\r\n")));
    }

    void detail_pane_selects_all_and_copies() {
        Click(NodeAt(kNullOffset));
        QPlainTextEdit *edit = info_->edit();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(edit->textCursor().selectedText().size(), edit->toPlainText().size());
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        QString copied = QApplication::clipboard()->text();
        QCOMPARE(copied, edit->toPlainText());
        QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), copied);  // read-only
        QCOMPARE(edit->palette().color(QPalette::Base), QColor(Qt::white));
        // The face has the Chinese glyphs itself, at 12 points.
        QCOMPARE(qRound(QFontInfo(edit->font()).pointSizeF()), 12);
        QVERIFY(QFontMetrics(edit->font()).inFont(QChar(u'类')));
    }

    void splitters_keep_their_proportions() {
        QMdiSubWindow *sub = frame_->mdiArea()->activeSubWindow();
        sub->showNormal();
        const QSize frame_extra = sub->size() - child_->size();
        sub->resize(QSize(1000, 600) + frame_extra);
        QApplication::processEvents();
        QCOMPARE(child_->size(), QSize(1000, 600));
        const int handle = child_->outer_splitter->handleWidth();
        auto check = [&] {
            const QList<int> across = child_->outer_splitter->sizes();
            QVERIFY2(qAbs(across[0] - 300) <= handle, qPrintable(QString::number(across[0])));
            const QList<int> down = child_->inner_splitter->sizes();
            QVERIFY2(qAbs(down[0] - 360) <= handle, qPrintable(QString::number(down[0])));
        };
        check();
        // A dragged bar goes back to its place at the next size change.
        child_->outer_splitter->setSizes({100, 900});
        child_->inner_splitter->setSizes({500, 100});
        sub->resize(sub->size() + QSize(1, 1));
        QApplication::processEvents();
        sub->resize(sub->size() - QSize(1, 1));
        QApplication::processEvents();
        check();
        // Minimising leaves them alone.
        child_->outer_splitter->setSizes({100, 900});
        sub->showMinimized();
        QApplication::processEvents();
        QVERIFY(qAbs(child_->outer_splitter->sizes()[0] - 100) <= handle);
        sub->showNormal();
        sub->resize(QSize(1000, 600) + frame_extra);
        QApplication::processEvents();
        check();
    }

    // A reload swaps the whole document under the panes: nothing of the old
    // dump may be reached afterwards (run under AddressSanitizer), and every
    // pane works on the new one.
    void reload_replaces_the_document_under_every_pane() {
        Click(NodeAt(kSerialOffset));
        hex_->control()->PlaceCaret(kNullOffset, true, true);
        QVERIFY(!info_->detailText().isEmpty());
        QVERIFY(hex_->selectedItem().has_value());
        const std::size_t before = tree_->document().store().size();

        // The same file, now a SEQUENCE of a BOOLEAN that is not DER (at 2)
        // and an INTEGER (at 5).
        const QByteArray next = gui_test::Hex("3006010101020105");
        sandbox_->File(QStringLiteral("cert.der"), next);
        varnel::Document &document = child_->document();
        document.reload();
        QApplication::processEvents();

        QVERIFY(child_->outcome().shown());
        QVERIFY(tree_->document().store().size() < before);
        QCOMPARE(QByteArray(document.bytes().data(), qsizetype(document.bytes().size())), next);
        QCOMPARE(tree_->currentNode(), CAsn1TreeView::kNoNode);
        QCOMPARE(child_->selection().item(), varnel::Selection::kNoItem);
        QVERIFY(!hex_->selectedItem().has_value());
        QVERIFY(info_->detailText().isEmpty());
        hex::HEXBYTECOLOR query;
        QVERIFY(!hex_->QueryByteColors(query));
        QCOMPARE(tree_->model()->rowCount(), int(document.store().size()));  // expanded
        QCOMPARE(child_->problemsView()->model()->rowCount(), int(document.problems().size()));
        QVERIFY(document.problems().size() > 0);
        QCOMPARE(frame_->documentStatus()->text(), child_->statusText());

        // Every way of selecting works on the new dump.
        Click(NodeAt(2));  // the BOOLEAN
        QCOMPARE(hex_->control()->CaretOffset(), 2u);
        QVERIFY(hex_->selectedItem() == document.store().record(NodeAt(2)));
        QVERIFY(info_->detailText().contains(QStringLiteral("起始位置  :  2\r\n")));
        hex_->control()->PlaceCaret(7, true, true);  // the INTEGER's content
        QCOMPARE(document.store().record(tree_->currentNode()).offset, 5);
        QVERIFY(child_->goToOffset(QStringLiteral("3")));
        QCOMPARE(document.store().record(tree_->currentNode()).offset, 2);
        QCOMPARE(tree_->searchBar()->findText(QStringLiteral("INTEGER"), true),
                 ItemSearchBar::Result::found);
        QCOMPARE(document.store().record(tree_->currentNode()).offset, 5);
        child_->problemsView()->table()->setFocus();
        const QModelIndex problem = child_->problemsView()->model()->index(0, 0);
        QTest::mouseClick(child_->problemsView()->table()->viewport(), Qt::LeftButton, {},
                          child_->problemsView()->table()->visualRect(problem).center());
        QCOMPARE(tree_->currentNode(), child_->problemsView()->model()->nodeOf(0));

        // A reload that fails empties every pane; the next one fills them again.
        QVERIFY(QFile::remove(path_));
        document.reload();
        QApplication::processEvents();
        QVERIFY(!child_->outcome().shown());
        QCOMPARE(tree_->model()->rowCount(), 0);
        QCOMPARE(child_->problemsView()->model()->rowCount(), 0);
        QCOMPARE(hex_->control()->CaretOffset(), 0u);
        hex_->control()->PlaceCaret(0, true, true);  // no data: nothing happens
        QVERIFY(info_->detailText().isEmpty());
        sandbox_->File(QStringLiteral("cert.der"), next);
        document.reload();
        Click(NodeAt(5));
        QCOMPARE(hex_->control()->CaretOffset(), 5u);
    }

  private:
    NodeId NodeAt(int offset) const {
        const auto &store = tree_->document().store();
        for (NodeId id = 0; id < store.size(); ++id) {
            if (store.record(id).offset == offset) return id;  // outermost at that offset
        }
        return CAsn1TreeView::kNoNode;
    }
    void Click(NodeId node) {
        QVERIFY(node != CAsn1TreeView::kNoNode);
        const QModelIndex index = tree_->model()->indexOf(node);
        tree_->tree()->scrollTo(index);
        const QRect rect = tree_->tree()->visualRect(index);
        QVERIFY(rect.isValid());
        QTest::mouseClick(tree_->tree()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    std::unique_ptr<Sandbox> sandbox_;
    std::unique_ptr<CMainFrame> frame_;
    QString path_;
    CChildFrame *child_ = nullptr;
    CAsn1TreeView *tree_ = nullptr;
    CAsn1HexView *hex_ = nullptr;
    CAsn1InfoView *info_ = nullptr;
};

QTEST_MAIN(PanesTest)
#include "panes_test.moc"
