// Loads on the loader thread: cancelling (button, Esc, closing the window)
// leaves no window, no half-filled tree and no working files; queued loads
// all complete; a cancelled reload keeps what the window showed.
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "gui_support.h"
#include "model/load_job.h"
#include "views/tree_view.h"

using gui_test::Sandbox;

namespace {

// SEQUENCE { INTEGER x count }: one long top-level item with `count`
// children, large enough that its load is still under way when cancelled.
QByteArray ManyIntegers(int count) {
    QByteArray content;
    content.reserve(count * 6);
    for (int i = 0; i < count; ++i) {
        const char item[] = {0x02,          0x04,         char(0x10 | (i >> 24)),
                             char(i >> 16), char(i >> 8), char(i)};
        content.append(item, sizeof item);
    }
    const qsizetype n = content.size();
    QByteArray der("\x30\x84", 2);
    for (int shift = 24; shift >= 0; shift -= 8) der.append(char(n >> shift));
    return der + content;
}

}  // namespace

class BackgroundLoadTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { large_ = ManyIntegers(600000); }
    void init() {
        sandbox_ = std::make_unique<Sandbox>();
        frame_ = std::make_unique<CMainFrame>();
        frame_->show();
    }
    void cleanup() {
        frame_.reset();
        QVERIFY(varnel::LoadJob::wait_for_idle(300000));
        QCOMPARE(sandbox_->Leftovers(), QStringList());
        sandbox_.reset();
    }

    // Every way out of a running load: the window goes at once, its panes
    // never see a result of it, and once the worker is done nothing of the
    // load is left (checked in cleanup()).
    void cancel_leaves_nothing_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("cancel button") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("window closed") << 2;
    }
    void cancel_leaves_nothing() {
        QFETCH(int, how);
        CChildFrame *child = frame_->openPath(sandbox_->File(QStringLiteral("big.der"), large_));
        QVERIFY(child->isLoading());
        // The panes may show the load's first items, never a result of it.
        bool panesGotAResult = false;
        const varnel::Document *document = &child->document();
        connect(document, &varnel::Document::reloaded, child, [&panesGotAResult, document] {
            if (document->outcome().shown() && !document->loading()) panesGotAResult = true;
        });
        QTest::qWait(30);  // the worker has started on it
        auto *button = child->findChild<QPushButton *>(QStringLiteral("cancel_load"));
        QVERIFY(button && button->isVisible());
        if (how == 0)
            QTest::mouseClick(button, Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(button, Qt::Key_Escape);
        else
            frame_->findChild<QMdiArea *>()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(frame_->childFrames().isEmpty());
        QVERIFY(varnel::LoadJob::wait_for_idle(300000));
        QVERIFY(!panesGotAResult);
    }

    // Loads asked for while one runs wait for it and then complete, in
    // order; a queued one cancelled on the way does not hold up the rest.
    void queued_loads_all_complete() {
        const QByteArray der = gui_test::SampleDer();
        CChildFrame *first = frame_->openPath(sandbox_->File(QStringLiteral("big.der"), large_));
        CChildFrame *dropped = frame_->openPath(sandbox_->File(QStringLiteral("x.der"), der));
        CChildFrame *last = frame_->openPath(sandbox_->File(QStringLiteral("c.der"), der));
        QList<CChildFrame *> order;
        for (CChildFrame *child : {first, last})
            connect(child, &CChildFrame::loaded, this, [&order, child] { order << child; });
        dropped->cancelLoad();
        QVERIFY(gui_test::Loaded(last)->outcome().shown());
        QVERIFY(!first->isLoading());
        QVERIFY(first->outcome().shown());
        QCOMPARE(order, (QList<CChildFrame *>{first, last}));
        QCOMPARE(first->document().store().child_count(first->document().first_top_level()),
                 600000u);
        QCOMPARE(frame_->childFrames().size(), 2);
    }

    // The first rows show while the load runs, under a strip with the
    // progress; what the user does to them (a selection, a collapsed item)
    // stays when more rows come and when the load ends. A cancel then
    // leaves nothing either.
    void first_rows_show_while_loading_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("load ends") << false;
        QTest::newRow("cancelled") << true;
    }
    void first_rows_show_while_loading() {
        QFETCH(bool, cancel);
        const QString path = sandbox_->File(QStringLiteral("huge.der"), ManyIntegers(3000000));
        CChildFrame *child = frame_->openPath(path);
        QTRY_VERIFY_WITH_TIMEOUT(child->document().loading(), 20000);
        QVERIFY(child->isLoading());
        QVERIFY(child->treeView()->isVisible());
        auto *button = child->findChild<QPushButton *>(QStringLiteral("cancel_load"));
        QVERIFY(button && button->isVisible());
        QVERIFY(button->mapTo(child, QPoint(0, 0)).y() > child->treeView()->height());
        DumpTreeModel *model = child->treeView()->model();
        QVERIFY(model->rowCount() > 100);
        QCOMPARE(child->document().store().record(0).offset, 0);

        // An item chosen now is shown in the panes, and stays chosen.
        child->selection().set_item(42);
        QCOMPARE(child->treeView()->currentNode(), 42u);
        if (cancel) {
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(frame_->childFrames().isEmpty());
            return;
        }
        const std::size_t shown = child->document().store().size();
        QTRY_VERIFY_WITH_TIMEOUT(child->document().store().size() > shown || !child->isLoading(),
                                 20000);
        if (child->isLoading()) QCOMPARE(child->selection().item(), 42u);
        QVERIFY(gui_test::Loaded(child)->outcome().shown());
        QVERIFY(!child->document().loading());
        QVERIFY(!button->isVisible());
        QCOMPARE(child->document().store().size(), 3000001u);
        QCOMPARE(child->selection().item(), 42u);
        QCOMPARE(child->treeView()->currentNode(), 42u);
    }

    // A reload cancelled half way keeps the file the window showed.
    void cancelled_reload_keeps_the_shown_file() {
        const QString path = sandbox_->File(QStringLiteral("c.der"), gui_test::SampleDer());
        CChildFrame *child = gui_test::Loaded(frame_->openPath(path));
        const std::size_t items = child->document().store().size();
        auto *status = frame_->findChild<QLabel *>(QStringLiteral("document_status"));
        const QString shownStatus = status->text();
        child->reloadDocument(child->document().encapsulation_on());
        QVERIFY(child->isLoading());
        child->cancelLoad();
        QCOMPARE(status->text(), shownStatus);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(frame_->childFrames(), QList<CChildFrame *>{child});
        QVERIFY(child->treeView()->isVisible());
        QCOMPARE(child->document().store().size(), items);
        QVERIFY(varnel::LoadJob::wait_for_idle(300000));
        QCOMPARE(child->document().store().size(), items);
        QVERIFY(
            gui_test::Loaded((child->reloadDocument(child->document().encapsulation_on()), child))
                ->outcome()
                .shown());
    }

  private:
    QByteArray large_;
    std::unique_ptr<Sandbox> sandbox_;
    std::unique_ptr<CMainFrame> frame_;
};

QTEST_MAIN(BackgroundLoadTest)
#include "background_load_test.moc"
