// What a document window offers beyond clicks and caret moves, on the sample
// certificate: the value and offset columns, search, go to offset, copying
// and saving an item's bytes, and expanding and collapsing.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "gui_support.h"
#include "model/hex_text.h"
#include "model/user_definitions.h"
#include "views/hex_view.h"
#include "views/hex_widget.h"
#include "views/info_view.h"
#include "views/item_actions.h"
#include "views/search_bar.h"
#include "views/tree_view.h"

using gui_test::Sandbox;
using NodeId = CAsn1TreeView::NodeId;

namespace {

// Items of the sample certificate by offset (outermost first).
constexpr int kRoot = 0, kTbs = 4, kVersion = 8, kSerial = 13, kCountryOid = 56,
              kFirstCommonName = 93, kFirstCommonNameValue = 98, kSecondCommonName = 193,
              kNotBefore = 120;

QString SpacedHex(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// The base64 body of a PEM text, decoded; empty unless it has the label.
QByteArray PemBody(const QString &pem, const QString &label) {
    const QString begin = QStringLiteral("-----BEGIN %1-----\n").arg(label);
    const QString end = QStringLiteral("-----END %1-----\n").arg(label);
    if (!pem.startsWith(begin) || !pem.endsWith(end)) return {};
    for (const QString &line : pem.split(QLatin1Char('\n'))) {
        if (line.size() > 64) return {};
    }
    return QByteArray::fromBase64(pem.mid(begin.size(), pem.size() - begin.size() - end.size())
                                      .remove(QLatin1Char('\n'))
                                      .toLatin1());
}

}  // namespace

class ItemToolsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        sandbox_ = std::make_unique<Sandbox>();
        frame_ = std::make_unique<CMainFrame>();
        frame_->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
        der_ = gui_test::SampleDer();
        Open(der_, QStringLiteral("cert.der"));
    }
    void cleanup() {
        frame_.reset();
        sandbox_.reset();
    }

    void value_and_offset_columns() {
        struct Row {
            int offset;
            const char *label, *value;
            int header, content;
        };
        const Row rows[] = {
            {kRoot, "SEQUENCE", "", 4, 926},        // constructed: no value line
            {kVersion + 2, "INTEGER", "v3", 2, 1},  // a named number instead of "2"
            {kSerial, "serialNumber INTEGER", "54 5B 22 DD D9 41 31 16 8A 93 96 6E 74 31 8B CE…", 2,
             20},
            {kCountryOid, "type OBJECT_IDENTIFIER", "countryName (2 5 4 6) [2.5.4.6]", 2, 3},
            {kNotBefore, "notBefore UTCTime", "2026-12-13T00:55:12Z", 2, 13},
            {kFirstCommonNameValue, "value UTF8String", "sample.varnel.test", 2, 18},
        };
        for (const Row &row : rows) {
            const QModelIndex index = tree_->model()->indexOf(NodeAt(row.offset));
            QVERIFY(index.isValid());
            QCOMPARE(index.data().toString(),
                     QString::fromLatin1(row.label));  // field name and label
            QCOMPARE(DumpTreeDelegate::columnText(index, kValueColumn),
                     QString::fromUtf8(row.value));
            QCOMPARE(DumpTreeDelegate::columnText(index, kOffsetColumn),
                     QString::number(row.offset));
            QCOMPARE(DumpTreeDelegate::columnText(index, kHeaderLengthColumn),
                     QString::number(row.header));
            QCOMPARE(DumpTreeDelegate::columnText(index, kContentLengthColumn),
                     QString::number(row.content));
        }
    }

    void columns_are_chosen_from_the_header_and_kept() {
        QHeaderView *header = tree_->header();
        QCOMPARE(header->model()->headerData(kLabelColumn, Qt::Horizontal).toString(),
                 QStringLiteral("结构"));
        QVERIFY(tree_->isColumnShown(kValueColumn));
        QVERIFY(!tree_->isColumnShown(kOffsetColumn));
        tree_->setColumnShown(kOffsetColumn, true);
        tree_->setColumnShown(kValueColumn, false);
        tree_->setColumnShown(kLabelColumn, false);  // the label always shows
        QVERIFY(tree_->isColumnShown(kLabelColumn));
        // The rows grow with the columns: the last one can be scrolled to.
        tree_->setColumnShown(kContentLengthColumn, true);
        header->resizeSection(kContentLengthColumn, 2000);
        QTRY_VERIFY(tree_->tree()->horizontalScrollBar()->maximum() +
                        tree_->tree()->viewport()->width() >=
                    header->length());

        // A new window shows what was chosen.
        CChildFrame *other =
            gui_test::Loaded(frame_->openPath(sandbox_->File(QStringLiteral("again.der"), der_)));
        CAsn1TreeView *again = other->treeView();
        QVERIFY(again->isColumnShown(kOffsetColumn));
        QVERIFY(!again->isColumnShown(kValueColumn));
        QVERIFY(!again->isColumnShown(kHeaderLengthColumn));
        QVERIFY(again->isColumnShown(kContentLengthColumn));
    }

    void text_search_selects_and_shows_matches() {
        tree_->ShowItem(NodeAt(kRoot));
        struct Step {
            const char *query;
            bool forward;
            int offset;  // of the item found, -1: none
        } const steps[] = {
            {"commonName", true, kFirstCommonName},
            {"commonName", true, kSecondCommonName},
            {"commonName", true, kFirstCommonName},           // wraps
            {"commonName", false, kSecondCommonName},         // wraps back
            {"2.5.4.6", true, kCountryOid},                   // arcs typed with dots; wraps
            {"Sample.Varnel", false, kSecondCommonName + 5},  // wraps to the last
            {"nothing like this", true, -1},
        };
        for (const Step &step : steps) {
            const NodeId before = tree_->currentNode();
            const bool found =
                tree_->searchBar()->findText(QString::fromUtf8(step.query), step.forward) ==
                ItemSearchBar::Result::found;
            QCOMPARE(found, step.offset >= 0);
            if (!found) {
                QCOMPARE(tree_->currentNode(), before);
                continue;
            }
            const NodeId node = tree_->currentNode();
            QCOMPARE(tree_->document().store().record(node).offset, step.offset);
            // Shown as a click shows it.
            QCOMPARE(hex_->control()->CaretOffset(), std::uint64_t(step.offset));
            QVERIFY(hex_->selectedItem() == tree_->document().store().record(node));
            QVERIFY(info_->detailText().contains(
                QStringLiteral("起始位置  :  %1\r\n").arg(step.offset)));
        }
    }

    void search_bar_by_keys() {
        QVERIFY(!tree_->searchBar()->isVisible());
        tree_->tree()->setFocus();
        QTest::keyClick(tree_->tree(), Qt::Key_F, Qt::ControlModifier);
        ItemSearchBar *bar = tree_->searchBar();
        QVERIFY(bar->isVisible());
        QTRY_VERIFY(bar->edit()->hasFocus());
        QTest::keyClicks(bar->edit(), QStringLiteral("utf8string"));
        QTest::keyClick(bar->edit(), Qt::Key_Return);
        QCOMPARE(tree_->document().store().record(tree_->currentNode()).offset, 74);
        QTest::keyClick(bar->edit(), Qt::Key_Return);
        QCOMPARE(tree_->document().store().record(tree_->currentNode()).offset,
                 kFirstCommonNameValue);
        QTest::keyClick(bar->edit(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(tree_->document().store().record(tree_->currentNode()).offset, 74);
        bar->edit()->setText(QStringLiteral("no such text"));
        QTest::keyClick(bar->edit(), Qt::Key_Return);
        QVERIFY(bar->status()->text().contains(QStringLiteral("未找到")));
        QCOMPARE(tree_->document().store().record(tree_->currentNode()).offset, 74);
        QTest::keyClick(bar->edit(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
    }

    void hex_search_moves_the_caret_and_selects_the_hit() {
        auto *hex = static_cast<hex::HexWidget *>(hex_->control()->Widget());
        ItemSearchBar *bar = tree_->searchBar();
        bar->open();
        bar->mode()->setCurrentIndex(ItemSearchBar::kHexMode);
        bar->edit()->setText(QStringLiteral("06 03 55 04 03"));  // commonName's OID
        const int hits[] = {kFirstCommonName, kSecondCommonName, kFirstCommonName};
        for (int hit : hits) {
            bar->find(true);
            QCOMPARE(hex->CaretOffset(), std::uint64_t(hit));
            QCOMPARE(hex->selection().offset, std::uint64_t(hit));
            QCOMPARE(hex->selection().length, 5u);
            // The item there is selected, as after a caret move.
            QCOMPARE(tree_->document().store().record(tree_->currentNode()).offset, hit);
        }
        bar->find(false);
        QCOMPARE(hex->CaretOffset(), std::uint64_t(kSecondCommonName));
        // The first byte counts when no hit was selected yet.
        hex->goToOffset(0);
        QCOMPARE(tree_->searchBar()->findBytes(QStringLiteral("3082"), true),
                 ItemSearchBar::Result::found);
        QCOMPARE(hex->CaretOffset(), 0u);
        QCOMPARE(tree_->searchBar()->findBytes(QStringLiteral("308"), true),
                 ItemSearchBar::Result::badQuery);
        QCOMPARE(tree_->searchBar()->findBytes(QStringLiteral("DE AD BE EF"), true),
                 ItemSearchBar::Result::notFound);
        QCOMPARE(hex->CaretOffset(), 0u);
    }

    void search_in_slices_reports_stops_and_is_replaced() {
        ItemSearchBar *bar = tree_->searchBar();
        bar->open();
        bar->setSliceLimit(1);  // one item or byte position a slice: every search runs on
        bar->setProgressDelay(0);
        QSignalSpy finished(bar, &ItemSearchBar::searchFinished);
        tree_->ShowItem(NodeAt(kRoot));

        // Runs from the timer, shows its progress, and selects the hit at the end.
        QCOMPARE(bar->findText(QStringLiteral("commonName"), true), ItemSearchBar::Result::running);
        QVERIFY(bar->searching());
        QVERIFY(bar->progress()->isVisible());
        QVERIFY(bar->stopButton()->isVisible());
        QCOMPARE(tree_->currentNode(), NodeAt(kRoot));  // nothing selected meanwhile
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<ItemSearchBar::Result>(), ItemSearchBar::Result::found);
        QCOMPARE(tree_->document().store().record(tree_->currentNode()).offset, kFirstCommonName);
        QVERIFY(!bar->progress()->isVisible());
        QVERIFY(!bar->stopButton()->isVisible());

        // Esc in the field and the stop button stop it where it is; the next
        // Esc closes the bar.
        for (bool byKey : {true, false}) {
            finished.clear();
            const NodeId before = tree_->currentNode();
            bar->edit()->setText(QStringLiteral("nothing like this"));
            bar->find(true);
            QVERIFY(bar->searching());
            if (byKey)
                QTest::keyClick(bar->edit(), Qt::Key_Escape);
            else
                bar->stopButton()->click();
            QVERIFY(!bar->searching());
            QVERIFY(bar->isVisible());
            QVERIFY(!bar->progress()->isVisible());
            QCOMPARE(bar->status()->text(), QStringLiteral("已停止查找"));
            QTest::qWait(50);
            QCOMPARE(finished.count(), 0);
            QCOMPARE(tree_->currentNode(), before);
        }
        QTest::keyClick(bar->edit(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());

        // A new search replaces the running one, in either mode.
        finished.clear();
        bar->open();
        tree_->ShowItem(NodeAt(kRoot));
        bar->findText(QStringLiteral("nothing like this"), true);
        QCOMPARE(bar->findBytes(QStringLiteral("06 03 55 04 03"), true),
                 ItemSearchBar::Result::running);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<ItemSearchBar::Result>(), ItemSearchBar::Result::found);
        QCOMPARE(hex_->control()->CaretOffset(), std::uint64_t(kFirstCommonName));
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
    }

    void search_in_slices_outlives_no_state() {
        ItemSearchBar *bar = tree_->searchBar();
        bar->open();
        bar->setSliceLimit(1);
        QSignalSpy finished(bar, &ItemSearchBar::searchFinished);
        varnel::Document &document = child_->document();

        // New field names mid-search (a new object): the search starts again
        // over them and still finds the item by its field name.
        tree_->ShowItem(NodeAt(kRoot));
        QCOMPARE(bar->findText(QStringLiteral("notAfter"), true), ItemSearchBar::Result::running);
        QApplication::processEvents();
        QVERIFY(bar->searching());
        document.set_definitions(
            std::make_shared<varnel::Definitions>(*varnel::builtin_definitions()));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(tree_->document().store().record(tree_->currentNode()).offset, kNotBefore + 15);

        // A reload stops a search of either kind before the state it reads
        // goes (the sanitizer build sees any read after that).
        for (bool text : {true, false}) {
            finished.clear();
            const auto started = text ? bar->findText(QStringLiteral("nothing like this"), true)
                                      : bar->findBytes(QStringLiteral("DE AD BE EF"), true);
            QCOMPARE(started, ItemSearchBar::Result::running);
            QApplication::processEvents();
            QVERIFY(bar->searching());
            document.reload();
            QVERIFY(!bar->searching());
            QTest::qWait(50);
            QCOMPARE(finished.count(), 0);
            QVERIFY(document.outcome().shown());
        }

        // Closing the window in the middle of a search leaves nothing behind.
        bar->findText(QStringLiteral("nothing like this"), true);
        QVERIFY(bar->searching());
        QPointer<CChildFrame> window(child_);
        frame_->findChild<QMdiArea *>()->closeAllSubWindows();
        QTRY_VERIFY(window.isNull());
        QTest::qWait(50);
    }

    void go_to_offset() {
        struct Case {
            const char *text;
            int item;  // offset of the item then selected; -1: refused
        } const cases[] = {
            {"0x5D", kFirstCommonName},  // 93
            {" 14 ", kSerial},           // inside the serial's header
            {"929", 669},                // the last byte: the signature
            {"930", -1},                 // past the end
            {"0x", -1},
            {"12a", -1},
            {"-1", -1},
        };
        for (const Case &c : cases) {
            const std::uint64_t caret = hex_->control()->CaretOffset();
            QString error;
            const bool moved = child_->goToOffset(QString::fromLatin1(c.text), &error);
            QCOMPARE(moved, c.item >= 0);
            if (!moved) {
                QVERIFY(!error.isEmpty());
                QCOMPARE(hex_->control()->CaretOffset(), caret);
                continue;
            }
            QCOMPARE(hex_->control()->CaretOffset(), hex::parseOffset(c.text).value());
            QCOMPARE(tree_->document().store().record(tree_->currentNode()).offset, c.item);
        }
    }

    void go_to_dialog_from_any_pane() {
        // Ctrl+G in the tree and in the hex pane opens the same dialog; a
        // wrong offset asks again.
        QWidget *panes[] = {tree_->tree(), hex_->control()->Widget()};
        for (QWidget *pane : panes) {
            QStringList typed{QStringLiteral("zz"), QStringLiteral("0x0D")};
            QStringList titles;
            std::function<void()> answer = [&] {
                auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
                if (!dialog) return QTimer::singleShot(10, answer);
                titles << dialog->windowTitle();
                dialog->setTextValue(typed.takeFirst());
                dialog->accept();
                if (!typed.isEmpty()) QTimer::singleShot(10, answer);
            };
            QTimer::singleShot(10, answer);
            hex_->control()->PlaceCaret(0, true, true);
            pane->setFocus();
            QTest::keyClick(pane, Qt::Key_G, Qt::ControlModifier);
            QCOMPARE(titles, (QStringList{QStringLiteral("转到偏移"), QStringLiteral("转到偏移")}));
            QCOMPARE(hex_->control()->CaretOffset(), std::uint64_t(kSerial));
        }
    }

    void copy_and_save_take_the_item_bytes_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("DER file") << QStringLiteral("samples/sample-cert.der");
        QTest::newRow("PEM file: the decoded bytes") << QStringLiteral("samples/sample-cert.pem");
    }
    void copy_and_save_take_the_item_bytes() {
        QFETCH(QString, input);
        Open(gui_test::ReadSource(input), input.section(QLatin1Char('/'), -1));
        QClipboard *clipboard = QApplication::clipboard();
        using Format = ItemActions::CopyFormat;
        const int items[][2] = {{kRoot, 930}, {kSerial, 22}, {kVersion, 5}, {kCountryOid, 5}};
        for (const auto &[offset, size] : items) {
            const NodeId node = NodeAt(offset);
            const QByteArray bytes = der_.mid(offset, size);
            QVERIFY(tree_->itemActions()->copyItem(node, Format::hex));
            QCOMPARE(clipboard->text().replace(QLatin1Char('\n'), QLatin1Char(' ')),
                     SpacedHex(bytes));
            QVERIFY(tree_->itemActions()->copyItem(node, Format::base64));
            QCOMPARE(clipboard->text().toLatin1(), bytes.toBase64());
            QVERIFY(tree_->itemActions()->copyItem(node, Format::pem));
            const QString label =
                offset == kRoot ? QStringLiteral("CERTIFICATE") : QStringLiteral("ASN1 DATA");
            QCOMPARE(PemBody(clipboard->text(), label), bytes);
            QVERIFY(tree_->itemActions()->copyItem(node, Format::sha256));
            QCOMPARE(
                clipboard->text().toLatin1(),
                QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(':').toUpper());

            const QString der_path = sandbox_->MissingFile(QStringLiteral("item.der"));
            QVERIFY(tree_->itemActions()->saveItem(node, der_path, false));
            QFile der_file(der_path);
            QVERIFY(der_file.open(QIODevice::ReadOnly));
            QCOMPARE(der_file.readAll(), bytes);
            const QString pem_path = sandbox_->MissingFile(QStringLiteral("item.pem"));
            QVERIFY(tree_->itemActions()->saveItem(node, pem_path, true));
            QFile pem_file(pem_path);
            QVERIFY(pem_file.open(QIODevice::ReadOnly));
            QCOMPARE(PemBody(QString::fromLatin1(pem_file.readAll()), label), bytes);
        }
        // The saved PEM of the whole certificate is the input's PEM body.
        QVERIFY(tree_->itemActions()->copyItem(NodeAt(kRoot), Format::pem));
        if (input.endsWith(QLatin1String(".pem")))
            QCOMPARE(clipboard->text().toLatin1(), gui_test::SamplePem().replace("\r\n", "\n"));

        QVERIFY(tree_->itemActions()->copyItem(NodeAt(kVersion), Format::dumpText));
        // In PEM input the block is the top-level item: one level more.
        const bool pem = input.endsWith(QLatin1String(".pem"));
        QCOMPARE(clipboard->text(),
                 pem ? QStringLiteral("^3 8 2 3 : [CONTEXT 0]\n^4 10 2 1 : INTEGER\n2\n")
                     : QStringLiteral("^2 8 2 3 : [CONTEXT 0]\n^3 10 2 1 : INTEGER\n2\n"));
    }

    void copy_refusals_are_reported() {
        QSignalSpy messages(tree_, &CAsn1TreeView::statusMessage);
        // No such directory.
        QVERIFY(!tree_->itemActions()->saveItem(
            NodeAt(kSerial), sandbox_->MissingFile(QStringLiteral("no/x.der")), false));
        QCOMPARE(messages.size(), 1);
        // A file cut short: the outer items reach past its end.
        Open(der_.left(600), QStringLiteral("cut.der"));
        QSignalSpy cut_messages(tree_, &CAsn1TreeView::statusMessage);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QVERIFY(!tree_->itemActions()->copyItem(NodeAt(kRoot), ItemActions::CopyFormat::base64));
        QVERIFY(!tree_->itemActions()->saveItem(
            NodeAt(kRoot), sandbox_->MissingFile(QStringLiteral("r.der")), false));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(cut_messages.size(), 2);
        QVERIFY(!QFile::exists(sandbox_->MissingFile(QStringLiteral("r.der"))));
        // The menu offers only what can be done.
        std::unique_ptr<QMenu> menu(tree_->createContextMenu(NodeAt(kRoot), nullptr));
        QStringList enabled;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && action->isEnabled()) enabled << action->text();
        }
        QCOMPARE(enabled, (QStringList{"复制转储文本", "解码为...", "展开子树", "折叠子树",
                                       "全部展开", "全部折叠", "查找..."}));
        QVERIFY(tree_->itemActions()->copyItem(NodeAt(kSerial), ItemActions::CopyFormat::hex));
    }

    void context_menu_acts_on_its_row() {
        // By keyboard: the current row; by mouse: the row under the pointer.
        tree_->ShowItem(NodeAt(kSerial));
        QWidget *viewport = tree_->tree()->viewport();
        const QRect country =
            tree_->tree()->visualRect(tree_->model()->indexOf(NodeAt(kCountryOid)));
        struct Way {
            QContextMenuEvent::Reason reason;
            QPoint pos;
            int offset, size;
        } const ways[] = {{QContextMenuEvent::Keyboard, {}, kSerial, 22},
                          {QContextMenuEvent::Mouse, country.center(), kCountryOid, 5}};
        for (const Way &way : ways) {
            QContextMenuEvent event(way.reason, way.pos, viewport->mapToGlobal(way.pos));
            QApplication::sendEvent(viewport, &event);
            QMenu *menu = nullptr;
            QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
            for (QAction *action : menu->actions()) {
                if (action->text() == QStringLiteral("复制为 Base64")) action->trigger();
            }
            menu->close();
            QCOMPARE(QApplication::clipboard()->text().toLatin1(),
                     der_.mid(way.offset, way.size).toBase64());
        }
    }

    void expand_and_collapse() {
        const auto rows = [this] { return tree_->model()->rowCount(); };
        const std::size_t items = tree_->document().store().size();
        QCOMPARE(std::size_t(rows()), items);  // the first item opens expanded
        tree_->ShowItem(NodeAt(kSerial));

        // '/' collapses the current item's subtree; the selection in it moves
        // up to the collapsed item.
        tree_->tree()->setFocus();
        tree_->ShowItem(NodeAt(kTbs));
        QTest::keyClick(tree_->tree(), Qt::Key_Slash);
        QCOMPARE(rows(), 6);  // root, tbs, algorithm (OID, NULL), signature
        // Expanding it again shows only its children: the levels below were
        // collapsed too.
        QTest::keyClick(tree_->tree(), Qt::Key_Right);
        QCOMPARE(std::size_t(rows()), 6 + tree_->document().store().child_count(NodeAt(kTbs)));

        tree_->ShowItem(NodeAt(kCountryOid));
        QTest::keyClick(tree_->tree(), Qt::Key_Slash, Qt::ControlModifier);  // all
        QCOMPARE(rows(), 1);
        QCOMPARE(tree_->currentNode(), NodeAt(kRoot));
        QCOMPARE(hex_->control()->CaretOffset(), 0u);
        QVERIFY(info_->detailText().contains(QStringLiteral("数据长度  :  926 字节")));

        QTest::keyClick(tree_->tree(), Qt::Key_Asterisk,
                        Qt::ControlModifier | Qt::ShiftModifier);  // all
        QCOMPARE(std::size_t(rows()), items);
        QCOMPARE(tree_->currentNode(), NodeAt(kRoot));
        QCOMPARE(tree_->tree()->currentIndex(), tree_->model()->indexOf(NodeAt(kRoot)));

        // The context menu's entries do the same.
        std::unique_ptr<QMenu> menu(tree_->createContextMenu(NodeAt(kTbs), nullptr));
        const auto trigger = [&](const QString &text) {
            for (QAction *action : menu->actions())
                if (action->text() == text) return action->trigger();
            QFAIL(qPrintable(text));
        };
        trigger(QStringLiteral("折叠子树"));
        QCOMPARE(rows(), 6);
        // Expanding a subtree opens the encodings its items hold too (the
        // extension values): they are added to the store below their items.
        trigger(QStringLiteral("展开子树"));
        const std::size_t grafted = tree_->document().store().size();
        QVERIFY(grafted > items);
        QCOMPARE(std::size_t(rows()), grafted);
        trigger(QStringLiteral("全部折叠"));
        QCOMPARE(rows(), 1);
        trigger(QStringLiteral("全部展开"));
        QCOMPARE(std::size_t(rows()), grafted);
    }

  private:
    void Open(const QByteArray &bytes, const QString &name) {
        child_ = gui_test::Loaded(frame_->openPath(sandbox_->File(name, bytes)));
        tree_ = child_->treeView();
        hex_ = child_->hexView();
        info_ = child_->infoView();
        QApplication::processEvents();
    }
    NodeId NodeAt(int offset) const {
        const auto &store = tree_->document().store();
        for (NodeId id = 0; id < store.size(); ++id) {
            if (store.record(id).offset == offset) return id;  // outermost at that offset
        }
        return CAsn1TreeView::kNoNode;
    }

    std::unique_ptr<Sandbox> sandbox_;
    std::unique_ptr<CMainFrame> frame_;
    QByteArray der_;
    CChildFrame *child_ = nullptr;
    CAsn1TreeView *tree_ = nullptr;
    CAsn1HexView *hex_ = nullptr;
    CAsn1InfoView *info_ = nullptr;
};

QTEST_MAIN(ItemToolsTest)
#include "item_tools_test.moc"
