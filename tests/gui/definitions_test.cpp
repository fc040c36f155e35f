// The user's ASN.1 modules in the windows: loading one names the items of
// open documents, a broken one is reported and changes nothing, the loaded
// ones are kept with the preferences (the command line's are not), and
// "decode as" names an item or marks where its type stopped fitting.
#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <memory>

#include "app/app_identity.h"
#include "app/child_frame.h"
#include "app/main_frame.h"
#include "app/varnel_app.h"
#include "gui_support.h"
#include "model/selection.h"
#include "views/decode_as_dialog.h"
#include "views/tree_model.h"
#include "views/tree_view.h"

using gui_test::Sandbox;

namespace {

QString ModuleFile(const char *name) {
    return QStringLiteral(VARNEL_SOURCE_DIR "/tests/fixtures/modules/") + QLatin1String(name);
}

// The tree's label of the first top-level item's child at `row`.
QString ChildLabel(CChildFrame *child, int row) {
    const auto &store = child->document().store();
    const auto id = store.child(child->document().first_top_level(), std::size_t(row));
    const DumpTreeModel *model = child->treeView()->model();
    return model->indexOf(id).data().toString();
}

QStringList SavedModules() {
    const QSettings settings(app::organisationName(), app::applicationName());
    return settings.value(QStringLiteral("Definitions/files")).toStringList();
}

QMessageBox *Report(QWidget *parent, const char *name) {
    return parent->findChild<QMessageBox *>(QLatin1String(name));
}

}  // namespace

class DefinitionsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { sandbox_ = std::make_unique<Sandbox>(); }
    void cleanup() { sandbox_.reset(); }

    void loading_and_removing_renames_open_documents() {
        CMainFrame frame;
        CChildFrame *child = gui_test::Loaded(frame.openPath(ModuleFile("token.der")));
        QCOMPARE(ChildLabel(child, 1), QStringLiteral("INTEGER"));

        QVERIFY(frame.loadDefinitions(ModuleFile("token.asn1")));
        QCOMPARE(ChildLabel(child, 1), QStringLiteral("serial INTEGER"));
        QCOMPARE(SavedModules(), QStringList{ModuleFile("token.asn1")});
        // A window opened now is named too.
        CChildFrame *second = gui_test::Loaded(frame.openBytes(
            gui_test::ReadSource(QStringLiteral("tests/fixtures/modules/token.der"))));
        QCOMPARE(ChildLabel(second, 1), QStringLiteral("serial INTEGER"));

        // A broken module: a message box with file, line and column, nothing changed.
        QVERIFY(!frame.loadDefinitions(ModuleFile("broken.asn1")));
        QMessageBox *box = Report(&frame, "definitions_problem");
        QVERIFY(box);
        QVERIFY2(box->informativeText().contains(QStringLiteral("broken.asn1:6:8: ")),
                 qPrintable(box->informativeText()));
        box->close();
        QCOMPARE(frame.definitions().paths(), QStringList{ModuleFile("token.asn1")});
        QCOMPARE(ChildLabel(child, 1), QStringLiteral("serial INTEGER"));

        // The menu lists the module; its remove entry takes the names away.
        QMenu *menu = frame.definitionsMenu();
        QCOMPARE(menu->actions().size(), 1);
        QMenu *module = menu->actions().front()->menu();
        QVERIFY(module);
        QVERIFY(menu->actions().front()->text().contains(QStringLiteral("token.asn1")));
        module->actions().front()->trigger();
        QVERIFY(frame.definitions().empty());
        QCOMPARE(ChildLabel(child, 1), QStringLiteral("INTEGER"));
        QCOMPARE(SavedModules(), QStringList{});
    }

    void modules_are_read_again_at_start() {
        // Kept: a module, and one that has gone since.
        const QString gone = sandbox_->File(QStringLiteral("gone.asn1"),
                                            "Gone DEFINITIONS ::= BEGIN G ::= INTEGER END");
        {
            CMainFrame frame;
            QVERIFY(frame.loadDefinitions(ModuleFile("token.asn1")));
            QVERIFY(frame.loadDefinitions(gone));
        }
        QCOMPARE(SavedModules(), (QStringList{ModuleFile("token.asn1"), gone}));
        QVERIFY(QFile::remove(gone));

        // The next start reads what is kept, reports the one that fails and
        // keeps it no longer; a module of the command line is for this run.
        const QString path = sandbox_->File(
            QStringLiteral("t.der"),
            gui_test::ReadSource(QStringLiteral("tests/fixtures/modules/token.der")));
        const QString extra = sandbox_->File(QStringLiteral("extra.asn1"),
                                             "Extra DEFINITIONS ::= BEGIN E ::= BOOLEAN END");
        CVarnelApp app;
        QVERIFY(app.InitInstance({path}, {extra}));
        CMainFrame *frame = app.mainFrame();
        QVERIFY(Report(frame, "definitions_problem"));
        QVERIFY(Report(frame, "definitions_problem")
                    ->informativeText()
                    .contains(QStringLiteral("gone.asn1")));
        QCOMPARE(frame->definitions().paths(), (QStringList{ModuleFile("token.asn1"), extra}));
        QCOMPARE(SavedModules(), QStringList{ModuleFile("token.asn1")});
        // A kept module named on the command line too stays kept.
        QVERIFY(frame->loadDefinitions(ModuleFile("token.asn1"), false));
        QCOMPARE(SavedModules(), QStringList{ModuleFile("token.asn1")});
        QCOMPARE(ChildLabel(gui_test::Loaded(frame->activeChild()), 1),
                 QStringLiteral("serial INTEGER"));
    }

    void decode_as_names_the_item_or_marks_where_it_stopped() {
        CMainFrame frame;
        QVERIFY(frame.loadDefinitions(ModuleFile("token.asn1")));
        // A Grant alone: not guessed, so unnamed until the user says.
        CChildFrame *child =
            gui_test::Loaded(frame.openBytes(gui_test::Hex("300b 1606 2f66696c6573 030206c0")));
        const auto root = child->document().first_top_level();
        QCOMPARE(ChildLabel(child, 0), QStringLiteral("IA5String"));

        // The dialog offers every type and finds one by part of its name.
        QStringList types;
        for (const auto &[name, id] : child->document().definitions()->schema->named_types())
            types << QString::fromStdString(name);
        QVERIFY(types.size() > 100);
        DecodeAsDialog dialog(types, QString(), child);
        dialog.filterEdit()->setText(QStringLiteral("grant"));
        QCOMPARE(dialog.typeList()->model()->rowCount(), 1);
        dialog.accept();
        QCOMPARE(dialog.chosenType(), QStringLiteral("Token-Format.Grant"));

        QCOMPARE(child->decodeItemAs(root, dialog.chosenType()), QString());
        QCOMPARE(ChildLabel(child, 0), QStringLiteral("resource IA5String"));

        // As a Token it stops at the first item: said, and that item selected.
        const QString report = child->decodeItemAs(root, QStringLiteral("Token-Format.Token"));
        QVERIFY2(report.contains(QStringLiteral("Token-Format.Token")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("IA5String")), qPrintable(report));
        QCOMPARE(child->selection().item(), child->document().store().child(root, 0));
        QMessageBox *box = Report(child, "decode_as_report");
        QVERIFY(box);
        box->close();

        // The usual names back.
        QCOMPARE(child->decodeItemAs(root, QString()), QString());
        QCOMPARE(ChildLabel(child, 0), QStringLiteral("IA5String"));
    }

  private:
    std::unique_ptr<Sandbox> sandbox_;
};

QTEST_MAIN(DefinitionsTest)
#include "definitions_test.moc"
