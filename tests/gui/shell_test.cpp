// The application shell: the default configuration at start-up, the
// encapsulation switch, the recent-file list, dropped files and the command
// line.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>
#include <cerrno>
#include <memory>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "app/varnel_app.h"
#include "gui_support.h"
#include "views/tree_model.h"
#include "views/tree_view.h"

using gui_test::Hex;
using gui_test::Sandbox;

namespace {

QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Titles(const CMainFrame &frame) {
    QStringList titles;
    for (QMdiSubWindow *sub : frame.mdiArea()->subWindowList(QMdiArea::CreationOrder))
        titles << sub->windowTitle();
    return titles;
}

}  // namespace

class ShellTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { sandbox_ = std::make_unique<Sandbox>(); }
    void cleanup() {
        encapsulation_toggle = 0;
        sandbox_.reset();
    }

    void default_config_written_once() {
        // The built-in default is the project's file, byte for byte.
        const QByteArray resource = gui_test::ReadSource(QStringLiteral("oidconfig/Varnel.cfg"));
        QVERIFY(resource.size() > 100);
        const QString cfg = sandbox_->cwd() + QStringLiteral("/Varnel.cfg");
        {
            CVarnelApp app;
            QVERIFY(app.InitInstance({}));
        }
        QCOMPARE(ReadFile(cfg), resource);
        // An edited file survives the next start.
        QFile edited(cfg);
        QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        edited.write("# mine\n");
        edited.close();
        {
            CVarnelApp app;
            QVERIFY(app.InitInstance({}));
        }
        QCOMPARE(ReadFile(cfg), QByteArray("# mine\n"));
    }

    void default_config_does_not_follow_a_link() {
        const QString target = sandbox_->MissingFile(QStringLiteral("planted"));
        QVERIFY(QFile::link(target, sandbox_->cwd() + QStringLiteral("/Varnel.cfg")));
        QCOMPARE(CVarnelApp::writeDefaultConfig(sandbox_->cwd()), CVarnelApp::ConfigWrite::exists);
        QVERIFY(!QFile::exists(target));
    }

    void command_line_file_is_opened() {
        const QString path = sandbox_->File(QStringLiteral("c.der"), gui_test::SampleDer());
        CVarnelApp app;
        QVERIFY(app.InitInstance({path}));
        QCOMPARE(Titles(*app.mainFrame()), QStringList{path});
        QVERIFY(gui_test::Loaded(app.mainFrame()->activeChild())->outcome().shown());
    }

    void toggle_switches_encapsulated_decoding() {
        // SEQUENCE { OCTET STRING holding SEQUENCE { NULL } }
        const QString path = sandbox_->File(QStringLiteral("e.der"), Hex("3006 0404 30020500"));
        CMainFrame frame;
        QAction *toggle = frame.encapsulationAction();
        auto octet_children = [&] {
            const CAsn1TreeView *tree = gui_test::Loaded(frame.openPath(path))->treeView();
            const auto &store = tree->document().store();
            return store.child_count(store.child(tree->document().first_top_level(), 0));
        };
        QCOMPARE(encapsulation_toggle, 0);
        QVERIFY(!toggle->isChecked());
        QCOMPARE(octet_children(), 0u);  // "-e": left undecoded

        toggle->trigger();
        QCOMPARE(encapsulation_toggle, 1);
        QVERIFY(toggle->isChecked());
        QCOMPARE(octet_children(), 1u);

        toggle->trigger();
        QCOMPARE(encapsulation_toggle, 0);
        QVERIFY(!toggle->isChecked());
        QCOMPARE(octet_children(), 0u);
    }

    void recent_list_keeps_ten_most_recent_first() {
        CMainFrame frame;
        QStringList opened;
        for (int i = 0; i < 12; ++i) {
            opened.prepend(sandbox_->MissingFile(QStringLiteral("f%1.der").arg(i)));
            gui_test::Loaded(frame.openPath(opened.front()));
        }
        QCOMPARE(frame.recentFiles(), opened.mid(0, 10));
        // Reopening an entry moves it to the top; its file need not exist.
        const QString fourth = opened.at(3);
        frame.onOpenRecent(3);
        QCOMPARE(Titles(frame).last(), fourth);
        QVERIFY(!frame.activeChild()->outcome().shown());
        QCOMPARE(frame.recentFiles().value(0), fourth);
        QCOMPARE(frame.recentFiles().size(), 10);
        // The list outlives the window.
        CMainFrame later;
        QCOMPARE(later.recentFiles().value(0), fourth);
    }

    void drop_opens_every_file() {
        CMainFrame frame;
        frame.show();  // windows of a hidden frame are never activated
        QList<QUrl> urls;
        for (const char *name : {"a.der", "b.der", "c.der"})
            urls << QUrl::fromLocalFile(sandbox_->File(QLatin1String(name), gui_test::SampleDer()));
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&frame, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&frame, &drop);
        QStringList paths;
        for (const QUrl &url : urls) paths << url.toLocalFile();
        QCOMPARE(Titles(frame), paths);
        QVERIFY(gui_test::Loaded(frame.activeChild())->outcome().shown());
        // Dropped again: the windows come to the front, none is added.
        frame.mdiArea()->setActiveSubWindow(frame.mdiArea()->subWindowList().front());
        QDragEnterEvent enterAgain(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&frame, &enterAgain);
        QDropEvent dropAgain(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&frame, &dropAgain);
        QCOMPARE(Titles(frame), paths);
        QCOMPARE(frame.mdiArea()->activeSubWindow()->windowTitle(), paths.last());

        // Dropped text opens as an untitled document, recognised as a file is.
        QMimeData text;
        text.setText(QString::fromLatin1(gui_test::SamplePem()));
        QDragEnterEvent textEnter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(&frame, &textEnter);
        QVERIFY(textEnter.isAccepted());
        QDropEvent textDrop(QPointF(10, 10), Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(&frame, &textDrop);
        QCOMPARE(Titles(frame).size(), 4);
        QVERIFY(frame.activeChild()->document().untitled());
        QCOMPARE(frame.activeChild()->outcome().form, varnel::InputForm::pem);
        QCOMPARE(QByteArray::fromStdString(std::string(frame.activeChild()->document().bytes())),
                 gui_test::SampleDer());
    }

    // Every file of the command line opens in its own window; one that
    // cannot be opened says why in the status bar.
    void command_line_files_each_open() {
        const QString a = sandbox_->File(QStringLiteral("a.der"), gui_test::SampleDer());
        const QString b = sandbox_->File(QStringLiteral("b.pem"), gui_test::SamplePem());
        const QString c = sandbox_->File(QStringLiteral("c.b64"), gui_test::SampleDer().toBase64());
        CVarnelApp app;
        QVERIFY(app.InitInstance({a, b, c}));
        QCOMPARE(Titles(*app.mainFrame()), (QStringList{a, b, c}));
        for (CChildFrame *child : app.mainFrame()->childFrames())
            QVERIFY(gui_test::Loaded(child)->outcome().shown());

        const QString gone = sandbox_->MissingFile(QStringLiteral("gone.der"));
        app.mainFrame()->openFiles({gone});
        gui_test::Loaded(app.mainFrame()->activeChild());
        const QString status = app.mainFrame()->documentStatus()->text();
        QVERIFY2(status.contains(gone) && status.contains(qt_error_string(ENOENT)),
                 qPrintable(status));
    }

    // F5 loads the active document again with the switch as it is now,
    // keeping the selected item and the expanded rows.
    void reload_keeps_selection_and_expanded_rows() {
        // SEQUENCE { OCTET STRING holding SEQUENCE { NULL } }, INTEGER 5
        const QString path =
            sandbox_->File(QStringLiteral("r.der"), Hex("3006 0404 30020500 020105"));
        CMainFrame frame;
        CChildFrame *child = gui_test::Loaded(frame.openPath(path));
        // The store is the document's current one: a reload replaces it.
        auto store = [child]() -> const varnel::DumpStore & { return child->document().store(); };
        QCOMPARE(store().size(), 3u);
        child->selection().set_item(2);  // the INTEGER
        frame.onEncapsulationToggle();
        frame.reloadAction()->trigger();
        QVERIFY(child->waitForLoad(60000));
        QCOMPARE(frame.childFrames().size(), 1);
        QCOMPARE(store().size(), 5u);  // the OCTET STRING's contents decoded now
        QCOMPARE(child->selection().item(), 4u);
        QCOMPARE(store().label(4), std::string_view("INTEGER"));
        QVERIFY(child->treeView()->model()->isExpanded(0));
        frame.onEncapsulationToggle();
    }

    void toolbar_has_open_and_about() {
        CMainFrame frame;
        QStringList tips;
        for (QAction *action : frame.toolBar()->actions()) {
            if (!action->isSeparator()) tips << action->toolTip();
        }
        QCOMPARE(tips, (QStringList{QStringLiteral("打开"), QStringLiteral("关于")}));
    }

  private:
    std::unique_ptr<Sandbox> sandbox_;
};

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
