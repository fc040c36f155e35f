// How the viewer fits the desktop: the window language and its switch,
// palettes, fonts, the first window's size.
#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <memory>

#include "app/child_frame.h"
#include "app/language.h"
#include "app/main_frame.h"
#include "gui_support.h"
#include "views/info_view.h"
#include "views/tree_view.h"

using gui_test::Sandbox;

namespace {

QString cancelText() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

void choose(CMainFrame &frame, const QString &name) {
    for (QAction *action : frame.languageMenu()->actions()) {
        if (action->text() == name) {
            action->trigger();
            QCoreApplication::processEvents();  // the windows hear of it by posted events
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no language entry ") + name));
}

}  // namespace

class NativeTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { sandbox_ = std::make_unique<Sandbox>(); }
    void cleanup() {
        app::applyLanguage(app::Language::chinese);
        sandbox_.reset();
    }

    void language_names_parse() {
        const struct {
            const char *text;
            std::optional<app::Language> expected;
        } cases[] = {{"en", app::Language::english}, {"EN_gb", app::Language::english},
                     {"zh", app::Language::chinese}, {"zh_CN", app::Language::chinese},
                     {"de", std::nullopt},           {"", std::nullopt}};
        for (const auto &c : cases)
            QVERIFY2(app::parseLanguage(QLatin1String(c.text)) == c.expected, c.text);
    }

    void language_switches_without_restart() {
        CMainFrame frame;
        frame.show();
        CChildFrame *child = frame.openPath(sandbox_->File("a.der", gui_test::SampleDer()));
        child->treeView()->tree()->setCurrentIndex(
            child->treeView()->model()->indexOf(child->document().first_top_level()));
        QCOMPARE(frame.fileMenu()->title(), QStringLiteral("文件(&F)"));
        QCOMPARE(cancelText(), QStringLiteral("取消"));  // Qt's own texts follow, too

        choose(frame, QStringLiteral("English"));
        QCOMPARE(app::currentLanguage(), app::Language::english);
        QCOMPARE(frame.fileMenu()->title(), QStringLiteral("&File"));
        QCOMPARE(frame.viewMenu()->title(), QStringLiteral("&View"));
        QCOMPARE(frame.languageMenu()->title(), QStringLiteral("&Language"));
        QCOMPARE(cancelText(), QStringLiteral("Cancel"));
        QCOMPARE(child->treeView()->header()->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Structure"));
        QVERIFY2(child->infoView()->detailText().startsWith(QStringLiteral("Type      :  ")),
                 qPrintable(child->infoView()->detailText()));
        QCOMPARE(app::savedLanguage(), app::Language::english);  // remembered

        choose(frame, QStringLiteral("中文"));
        QCOMPARE(frame.fileMenu()->title(), QStringLiteral("文件(&F)"));
        QCOMPARE(cancelText(), QStringLiteral("取消"));
        QVERIFY(child->infoView()->detailText().startsWith(QStringLiteral("类型      :  ")));
        QCOMPARE(app::savedLanguage(), app::Language::chinese);
    }

  private:
    std::unique_ptr<Sandbox> sandbox_;
};

QTEST_MAIN(NativeTest)
#include "native_test.moc"
