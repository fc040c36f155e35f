// How the viewer fits the desktop: the window language and its switch,
// palettes, fonts, the first window's size.
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include "app/child_frame.h"
#include "app/language.h"
#include "app/main_frame.h"
#include "app/position_label.h"
#include "app/window_menu.h"
#include "app/window_state.h"
#include "gui_support.h"
#include "model/hex_text.h"
#include "views/hex_view.h"
#include "views/hex_widget.h"
#include "views/info_view.h"
#include "views/palette_colours.h"
#include "views/pane_fonts.h"
#include "views/problems_view.h"
#include "views/severity_colours.h"
#include "views/tree_control.h"
#include "views/tree_model.h"
#include "views/tree_view.h"

using gui_test::Sandbox;

namespace {

// Builds a throwaway button box holding only a Cancel button and returns that button's text. The
// text comes from Qt's own translations rather than the viewer's, so comparing it shows whether
// Qt's translator was switched along with the window language.
QString cancelText() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

// Looks through the language menu for the action whose text equals `name` exactly and triggers it.
// The comparison is on the whole text, so a menu entry carrying an accelerator ampersand would not
// match. When no entry matches, QFAIL records a failure that names the missing entry.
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

// Each test builds its own CMainFrame on the stack and loads its files through the sandbox. QTest
// runs init before each private slot and cleanup after it, so no window or file carries over from
// one test to the next.
class NativeTest : public QObject {
    Q_OBJECT
  private slots:
    // A fresh Sandbox for every test function. The tests write their input files through
    // File(name, bytes), which returns the path they then open.
    void init() { sandbox_ = std::make_unique<Sandbox>(); }
    void cleanup() {
        // Chinese is the language the tests expect at their start. For example,
        // language_switches_without_restart first checks the Chinese titles, and several tests
        // compare Chinese texts, so a test that switched to English must not leave it in place.
        app::applyLanguage(app::Language::chinese);
        sandbox_.reset();
    }

    // The cases show that parsing ignores case ("EN_gb") and accepts a region suffix. An unknown
    // language ("de") or an empty string yields no value rather than a default.
    void language_names_parse() {
        const struct {
            const char *text;
            std::optional<app::Language> expected;
        } cases[] = {{"en", app::Language::english}, {"EN_gb", app::Language::english},
                     {"zh", app::Language::chinese}, {"zh_CN", app::Language::chinese},
                     {"de", std::nullopt},           {"", std::nullopt}};
        // The case's own text is the failure message, so a failing row names itself.
        for (const auto &c : cases)
            QVERIFY2(app::parseLanguage(QLatin1String(c.text)) == c.expected, c.text);
    }

    void language_switches_without_restart() {
        CMainFrame frame;
        frame.show();
        // A document is loaded so the tree, info view and header have translated texts to check
        // after each switch.
        CChildFrame *child =
            gui_test::Loaded(frame.openPath(sandbox_->File("a.der", gui_test::SampleDer())));
        // Selecting the first top-level item fills the detail text, whose label prefix is checked
        // in both languages.
        child->treeView()->tree()->setCurrentIndex(
            child->treeView()->model()->indexOf(child->document().first_top_level()));
        // The check relies on the window starting in Chinese, which cleanup restores after every
        // test.
        QCOMPARE(frame.fileMenu()->title(), QStringLiteral("文件(&F)"));
        QCOMPARE(cancelText(), QStringLiteral("取消"));  // Qt's own texts follow, too

        choose(frame, QStringLiteral("English"));
        QCOMPARE(app::currentLanguage(), app::Language::english);
        QCOMPARE(frame.fileMenu()->title(), QStringLiteral("&File"));
        QCOMPARE(frame.viewMenu()->title(), QStringLiteral("&View"));
        QCOMPARE(frame.languageMenu()->title(), QStringLiteral("&Language"));
        QCOMPARE(cancelText(), QStringLiteral("Cancel"));
        // The tree's header text is looked up through the model on each call, so it must follow
        // the switch without the view being rebuilt.
        QCOMPARE(child->treeView()->header()->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Structure"));
        QVERIFY2(child->infoView()->detailText().startsWith(QStringLiteral("Type      :  ")),
                 qPrintable(child->infoView()->detailText()));
        QCOMPARE(app::savedLanguage(), app::Language::english);  // remembered

        // Switching back must restore every text and also overwrite the saved choice.
        choose(frame, QStringLiteral("中文"));
        QCOMPARE(frame.fileMenu()->title(), QStringLiteral("文件(&F)"));
        QCOMPARE(cancelText(), QStringLiteral("取消"));
        QVERIFY(child->infoView()->detailText().startsWith(QStringLiteral("类型      :  ")));
        QCOMPARE(app::savedLanguage(), app::Language::chinese);
    }

    // The expected numbers are the well-known WCAG contrast ratios: 21:1 for black on white, 1:1
    // for equal colours and about 8.59:1 for pure blue on white. Multiplying by 10 or 100 and
    // rounding compares them to one or two decimals; for example, 8.59 × 100 gives 859.
    void contrast_matches_known_pairs() {
        using palette_colours::contrast;
        QCOMPARE(qRound(contrast(Qt::black, Qt::white) * 10), 210);
        QCOMPARE(qRound(contrast(Qt::white, Qt::white) * 10), 10);
        QCOMPARE(qRound(contrast(QColor(0, 0, 255), Qt::white) * 100), 859);
    }

    // Every fixed colour the panes paint text with, against what it lies on.
    void dark_palette_keeps_text_readable_data() {
        // The same checks run twice: once with the style's standard light palette and once with
        // darkPalette.
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void dark_palette_keeps_text_readable() {
        QFETCH(bool, dark);
        // The palette and style are process-wide, so both are saved here and put back at the end.
        // Otherwise later tests would inherit the dark palette or Fusion.
        const QPalette oldPalette = QApplication::palette();
        const QString oldStyle = QApplication::style()->name();
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(dark ? palette_colours::darkPalette()
                                      : QApplication::style()->standardPalette());
        {
            CMainFrame frame;
            frame.show();
            CChildFrame *child = gui_test::Loaded(frame.openPath(sandbox_->File(
                "a.der", gui_test::ReadSource(QStringLiteral("docs/screenshot-cert.der")))));
            // The file has an error on its serial number: select that item.
            const auto &problems = child->problemsView()->model()->problems();
            // The file must have both errors and warnings, so the colours of both severities
            // appear in the problem rows.
            QVERIFY(problems.errors() > 0 && problems.warnings() > 0);
            // Row 0 of the problems model is the serial-number error. Selecting its node updates
            // every pane, including the hex view's selected item used below.
            const auto item = child->problemsView()->model()->nodeOf(0);
            child->selection().set_item(item);

            QPlainTextEdit *details = child->infoView()->edit();
            const QColor base = details->palette().color(QPalette::Base);
            const QColor text = details->palette().color(QPalette::Text);
            // On a dark palette the details follow the application's base colour. On a light one
            // the base stays white and the error colour keeps its fixed red.
            if (dark) {
                QCOMPARE(base, QApplication::palette().color(QPalette::Base));
                QVERIFY(palette_colours::isDark(frame.palette()));
            } else {
                QCOMPARE(base, QColor(Qt::white));  // as always on a light palette
                QCOMPARE(severityColour(varnel::Severity::error), QColor(190, 0, 0));
            }
            // 4.5:1 is the WCAG AA minimum for normal text. It is required of the details on both
            // palettes.
            QVERIFY(palette_colours::contrast(base, text) >= 4.5);

            // Problem rows: the colour of each row against the table's base.
            QTableView *table = child->problemsView()->table();
            const QColor tableBase = table->palette().color(QPalette::Base);
            for (int row = 0; row < table->model()->rowCount(); ++row) {
                const QColor fg =
                    table->model()->index(row, 0).data(Qt::ForegroundRole).value<QBrush>().color();
                // The `|| !dark` lets any colour pass on the light palette, so only dark rows are
                // held to 4.5:1. The message names the pair as colour names.
                QVERIFY2(palette_colours::contrast(fg, tableBase) >= 4.5 || !dark,
                         qPrintable(fg.name() + " on " + tableBase.name()));
            }

            // Badges: the white glyph on the badge's fill.
            for (auto severity : {varnel::Severity::error, varnel::Severity::warning}) {
                // Badges are checked only on the dark palette, against the white glyph drawn on
                // them.
                if (dark)
                    QVERIFY(palette_colours::contrast(badgeColour(severity, true), Qt::white) >=
                            4.5);
            }

            // Hex pane: captions, status values and the selected item's bytes.
            auto *hex = static_cast<hex::HexWidget *>(child->hexView()->control()->Widget());
            const hex::HexColors &c = hex->colors();
            const QColor hexBase = hex::toQColor(c.background);
            // Dereferences the selected item, which exists because the problem row was selected
            // above.
            const auto record = *child->hexView()->selectedItem();
            if (dark) {
                QVERIFY(palette_colours::contrast(hex::toQColor(c.captionText), hexBase) >= 4.5);
                QVERIFY(palette_colours::contrast(hex::toQColor(c.statusValue),
                                                  hex::toQColor(c.statusBack)) >= 4.5);
                QVERIFY(palette_colours::contrast(hex::toQColor(c.caretText),
                                                  hex::toQColor(c.caretBack)) >= 4.5);
            }
            // For the serial number (offset 13, two header bytes), this checks offsets 13 and 14
            // of the header and 15, the first content byte.
            const std::uint64_t first = std::uint32_t(record.offset);
            const std::uint64_t content = first + std::uint64_t(record.header_length);
            for (std::uint64_t offset : {first, first + 1, content}) {
                // Only the offset is filled in. QueryByteColors must succeed and fill in the back
                // and text colours for that byte.
                hex::HEXBYTECOLOR q{};
                q.offset = offset;
                QVERIFY(child->hexView()->QueryByteColors(q));
                const double ratio =
                    palette_colours::contrast(hex::toQColor(q.back), hex::toQColor(q.text));
                if (dark) {
                    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
                    // Besides contrast, a dark palette needs the byte's background itself to be
                    // dark: lightness below the middle of 0–255.
                    QVERIFY(hex::toQColor(q.back).lightness() < 128);
                } else {  // the given red, green and yellow under black
                    QCOMPARE(hex::toQColor(q.text), QColor(Qt::black));
                }
            }
        }
        QApplication::setPalette(oldPalette);
        QApplication::setStyle(oldStyle);
    }

    // The hex and detail panes' font is fixed-pitch, Chinese characters two
    // columns wide, at the normal size and after each zoom key.
    void pane_font_fixed_pitch_at_every_size() {
        // The pane fonts are checked before any key and after each of four zoom keys.
        CMainFrame frame;
        frame.show();
        CChildFrame *child =
            gui_test::Loaded(frame.openPath(sandbox_->File("a.der", gui_test::SampleDer())));
        QWidget *hex = child->hexView()->control()->Widget();
        QWidget *details = child->infoView()->edit();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        const QList<QKeySequence> keys = {
            QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Plus),
            QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::Key_0)};
        // Ctrl+Plus twice, Ctrl+Minus, then Ctrl+0 give zoom levels 1, 2, 1 and back to 0; Ctrl+0
        // resets rather than stepping.
        const int expectedZoom[] = {1, 2, 1, 0};
        int lastSize = hex->font().pixelSize();
        // Pass -1 presses no key, so the fonts are also checked at the starting size.
        for (int i = -1; i < keys.size(); ++i) {
            if (i >= 0) {
                // Keys alternate between the hex pane (even steps) and the details (odd steps).
                // The hex font must change even when the key went to the details, so the zoom is
                // one shared setting.
                QWidget *pane = i % 2 ? details : hex;  // from either pane
                pane->setFocus();
                QTest::keySequence(pane, keys[i]);
                QCOMPARE(child->zoom(), expectedZoom[i]);
                QVERIFY(hex->font().pixelSize() != lastSize);
                lastSize = hex->font().pixelSize();
            }
            for (QWidget *pane : {hex, details}) {
                // fontconfig calls the preferred face "dual" width, not
                // mono, so QFontInfo::fixedPitch() is false for it: its
                // advances are what counts.
                const QFontInfo info(pane->font());
                QVERIFY2(info.fixedPitch() ||
                             info.family() == QLatin1String(pane_fonts::kPreferredFamily),
                         qPrintable(info.family()));
                const QFontMetricsF fm(pane->font());
                const qreal column = fm.horizontalAdvance(QLatin1Char('0'));
                // Wide and narrow glyphs, punctuation and the space must each advance exactly as
                // far as '0', one column.
                for (QChar c : QStringLiteral("Wi.:F ")) QCOMPARE(fm.horizontalAdvance(c), column);
                // The two-column check for Chinese applies only when the preferred face was found.
                // Other fixed-pitch faces are only held to the ASCII columns.
                if (QFontInfo(pane->font()).family() == QLatin1String(pane_fonts::kPreferredFamily))
                    QCOMPARE(fm.horizontalAdvance(QStringLiteral("类型")), 4 * column);
            }
        }
        // After Ctrl+0 the hex font must match the size built from the view's normal point size,
        // not just differ from the previous one.
        QCOMPARE(hex->font().pixelSize(),
                 pane_fonts::fixedFont(pane_fonts::pixelsForPoints(CAsn1HexView::kNormalPoints))
                     .pixelSize());
    }

    // The path must appear exactly once in the frame's title after load, after showNormal and
    // after showMaximized. A change of the sub-window's state must not add it again or drop it.
    void title_names_the_file_once() {
        CMainFrame frame;
        frame.show();
        const QString path = sandbox_->File("a.der", gui_test::SampleDer());
        gui_test::Loaded(frame.openPath(path));
        QCoreApplication::processEvents();
        QCOMPARE(frame.windowTitle().count(path), 1);
        frame.mdiArea()->activeSubWindow()->showNormal();
        QCoreApplication::processEvents();
        QCOMPARE(frame.windowTitle().count(path), 1);
        frame.mdiArea()->activeSubWindow()->showMaximized();
        QCoreApplication::processEvents();
        QCOMPARE(frame.windowTitle().count(path), 1);
    }

    // The cases show the rule: the designed 1100×760 is used unless 90 % of the available area is
    // smaller, with integer truncation. For example, 1024 × 9 / 10 = 921 and 740 × 9 / 10 = 666,
    // while 1920×1080 leaves room and an empty rect falls back to the designed size.
    void first_window_fits_the_screen() {
        const struct {
            QRect available;
            QSize expected;
        } cases[] = {{QRect(0, 0, 1024, 768), QSize(921, 691)},    // 90 % of a small screen
                     {QRect(0, 0, 1024, 740), QSize(921, 666)},    // its panel taken off
                     {QRect(0, 0, 1920, 1080), QSize(1100, 760)},  // room enough: as designed
                     {QRect(), QSize(1100, 760)}};
        for (const auto &c : cases) QCOMPARE(app::firstWindowSize(c.available), c.expected);

        CMainFrame frame;
        const QRect available = frame.screen()->availableGeometry();
        // The real frame, before it is shown, must fit the same 90 % bound on the screen it is on.
        QVERIFY(frame.width() <= available.width() * 9 / 10);
        QVERIFY(frame.height() <= available.height() * 9 / 10);
    }

    // The window's size and the widths the user gave the columns come back;
    // the last shown column stretches over what is left.
    void window_and_columns_remembered() {
        int labelWidth = 0;
        {
            CMainFrame frame;
            frame.show();
            frame.resize(1000, 600);
            CChildFrame *child =
                gui_test::Loaded(frame.openPath(sandbox_->File("a.der", gui_test::SampleDer())));
            QHeaderView *header = child->treeView()->header();
            // A third of the fitted width is set by hand. The next check makes sure that is
            // clearly narrower than the viewport, so the value column has room to stretch.
            labelWidth = header->sectionSize(kLabelColumn) / 3;  // narrower than fitted
            QVERIFY(labelWidth < header->viewport()->width() / 2);
            header->resizeSection(kLabelColumn, labelWidth);
            // The first frame is closed and destroyed at the brace. The second frame's size is
            // compared before show, so it must come from what the first one left behind.
            frame.close();
        }
        CMainFrame frame;
        QCOMPARE(frame.size(), QSize(1000, 600));
        frame.show();
        // A load in the background fits the label column only when the user
        // never sized it.
        CChildFrame *child =
            gui_test::Loaded(frame.openPath(sandbox_->File("b.der", gui_test::SampleDer())));
        QCoreApplication::processEvents();
        QHeaderView *header = child->treeView()->header();
        // The width given by hand must survive the second load.
        QCOMPARE(header->sectionSize(kLabelColumn), labelWidth);
        // The value column, the last one shown, reaches the right edge and
        // takes the room a wider window gives.
        const int valueWidth = header->sectionSize(kValueColumn);
        // The right edge of the value column in header coordinates: its position plus its width.
        auto valueEnd = [header] {
            return header->sectionPosition(kValueColumn) + header->sectionSize(kValueColumn);
        };
        QVERIFY(valueEnd() >= header->viewport()->width());
        // Widening the window by three value-column widths must leave the label column as it is.
        // All the new room goes to the value column, which then ends exactly at the viewport edge.
        frame.resize(1000 + 3 * valueWidth, 600);
        QCoreApplication::processEvents();
        QCOMPARE(header->sectionSize(kLabelColumn), labelWidth);
        QVERIFY(header->sectionSize(kValueColumn) > valueWidth);
        QCOMPARE(valueEnd(), header->viewport()->width());
    }

    // The problems list shows four rows at least; the bar above it can be
    // dragged, and the height it leaves is kept for the next window.
    void problems_height_dragged_and_remembered() {
        CMainFrame frame;
        frame.show();
        frame.resize(1000, 700);
        const QString path = sandbox_->File(
            "a.der", gui_test::ReadSource(QStringLiteral("docs/screenshot-cert.der")));
        CChildFrame *child = gui_test::Loaded(frame.openPath(path));
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCoreApplication::processEvents();
        QSplitter *splitter = child->inner_splitter;
        QTableView *table = child->problemsView()->table();
        // The list's viewport must fit at least four rows of the default row height.
        QVERIFY2(table->viewport()->height() >= 4 * table->verticalHeader()->defaultSectionSize(),
                 qPrintable(QString::number(table->viewport()->height())));
        // The hex pane is expected to take 60 % of the child's height, within one handle width.
        const int hexShare = child->height() * 6 / 10;
        QVERIFY(qAbs(splitter->sizes()[0] - hexShare) <= splitter->handleWidth());

        // Drag the bar above the list 40 pixels up.
        const int before = splitter->sizes()[2];
        QSplitterHandle *bar = splitter->handle(2);
        const QPoint from = bar->rect().center();
        // Sends synthetic mouse events straight to the handle with both local and global
        // positions. The press and move carry the left button as held; the release carries none.
        auto send = [bar](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(bar, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, from - QPoint(0, 40), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from - QPoint(0, 40), Qt::NoButton);
        const int dragged = splitter->sizes()[2];
        // A 40-pixel drag up must grow the list by 40, within 2 pixels. The grown height must be
        // saved at once.
        QVERIFY2(qAbs(dragged - (before + 40)) <= 2, qPrintable(QString::number(dragged)));
        QCOMPARE(app::savedProblemsHeight(), dragged);

        // A size change keeps it; so does the next window.
        frame.resize(1000, 720);
        QCoreApplication::processEvents();
        QCOMPARE(splitter->sizes()[2], dragged);
        QVERIFY(qAbs(splitter->sizes()[0] - child->height() * 6 / 10) <= splitter->handleWidth());
        // Opening the same path again gives a new child, whose splitter must start with the saved
        // list height.
        CChildFrame *next = gui_test::Loaded(frame.openPath(path));
        QCoreApplication::processEvents();
        QCOMPARE(next->inner_splitter->sizes()[2], dragged);
    }

    // A right-click shows the clicked item in every pane before the menu
    // opens; the menu then acts on it.
    void right_click_selects_in_every_pane() {
        CMainFrame frame;
        frame.show();
        CChildFrame *child = gui_test::Loaded(frame.openPath(sandbox_->File(
            "a.der", gui_test::ReadSource(QStringLiteral("docs/screenshot-cert.der")))));
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Context menus open as top-level QMenu widgets. They are closed after each click so the
        // next click reaches its pane rather than an open menu.
        auto closeMenus = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *menu = qobject_cast<QMenu *>(w)) menu->close();
        };
        // Tree: the second visible row.
        DumpTreeControl *tree = child->treeView()->tree();
        // The second row of the tree is chosen. The check after it makes sure it is not already
        // selected, so the right-click must be what moves the selection.
        const QModelIndex row = tree->model()->index(1, 0);
        const auto node = child->treeView()->model()->nodeOf(row);
        QVERIFY(node != child->selection().item());
        const QPoint at = tree->visualRect(row).center();
        QContextMenuEvent treeClick(QContextMenuEvent::Mouse, at,
                                    tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &treeClick);
        QCOMPARE(child->selection().item(), node);
        // The hex pane follows: its selected item starts where the clicked node's record starts.
        QCOMPARE(child->hexView()->selectedItem()->offset,
                 child->document().store().record(node).offset);
        QVERIFY(!child->infoView()->detailText().isEmpty());
        closeMenus();

        // Problems: the last row.
        QTableView *table = child->problemsView()->table();
        const int last = table->model()->rowCount() - 1;
        const QPoint cell = table->visualRect(table->model()->index(last, 1)).center();
        // Unlike the tree, the problems table gets a real right mouse click through QTest, on
        // column 1 of the last row.
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, cell);
        QCOMPARE(child->selection().item(), child->problemsView()->model()->nodeOf(last));
        closeMenus();

        // Hex: a byte outside the selected item moves the caret there.
        QWidget *hex = child->hexView()->control()->Widget();
        child->selection().set_item(child->document().first_top_level());
        // The caret is recorded after selecting the first top-level item. A right-click a third of
        // the way across and halfway down the hex viewport must move it.
        const auto caretBefore = child->selection().caret();
        QTest::mouseClick(static_cast<QAbstractScrollArea *>(hex)->viewport(), Qt::RightButton, {},
                          QPoint(hex->width() / 3, hex->height() / 2));
        QVERIFY(child->selection().caret() != caretBefore);
        closeMenus();
    }

    void tab_moves_through_the_panes() {
        CMainFrame frame;
        frame.show();
        CChildFrame *child =
            gui_test::Loaded(frame.openPath(sandbox_->File("a.der", gui_test::SampleDer())));
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // Tab order is tree, hex, details, problems.
        QWidget *chain[] = {child->treeView()->tree(), child->hexView()->control()->Widget(),
                            child->infoView()->edit(), child->problemsView()->table()};
        chain[0]->setFocus();
        for (std::size_t i = 1; i < std::size(chain); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), chain[i]);
        }
        // The loop yields i = 2, 1, 0, so Shift+Tab walks back from the problems table to the
        // tree.
        for (std::size_t i = std::size(chain) - 1; i-- > 0;) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), chain[i]);
        }
    }

    void window_menu_lists_documents() {
        CMainFrame frame;
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        const QString a = sandbox_->File("a.der", gui_test::SampleDer());
        // The ampersand in "b&c.der" must show doubled in the menu text. A single & would be taken
        // as a mnemonic and vanish from the shown name.
        const QString b = sandbox_->File("b&c.der", gui_test::SampleDer());
        gui_test::Loaded(frame.openPath(a));
        gui_test::Loaded(frame.openPath(b));
        frame.windowList()->rebuild();
        QStringList texts;
        QList<bool> checked;
        for (QAction *action : frame.windowList()->documentActions()) {
            texts << action->text();
            checked << action->isChecked();
        }
        // Entries are numbered with "&1", "&2" in opening order, each followed by the full path.
        QCOMPARE(texts, QStringList({"&1 " + a, "&2 " + QString(b).replace("&", "&&")}));
        QCOMPARE(checked, QList<bool>({false, true}));  // the active one

        // Choosing the first entry must make that document the active child.
        frame.windowList()->documentActions().first()->trigger();  // choosing one activates it
        QCOMPARE(frame.activeChild(), frame.childFrames().first());

        // Ctrl+F4 closes the active document only.
        QTest::keyClick(&frame, Qt::Key_F4, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(frame.childFrames().size(), 1);
        frame.windowList()->rebuild();
        QCOMPARE(frame.windowList()->documentActions().size(), 1);
        QVERIFY(frame.windowList()->documentActions().first()->text().endsWith(
            QStringLiteral("b&&c.der")));

        // The tabbed view, kept for the next window.
        frame.windowList()->tabbedAction()->setChecked(true);
        QCOMPARE(frame.mdiArea()->viewMode(), QMdiArea::TabbedView);
        CMainFrame next;
        QCOMPARE(next.mdiArea()->viewMode(), QMdiArea::TabbedView);
        next.windowList()->tabbedAction()->setChecked(false);
        QCOMPARE(next.mdiArea()->viewMode(), QMdiArea::SubWindowView);
    }

    void problems_f8_sort_and_filter() {
        CMainFrame frame;
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        CChildFrame *child = gui_test::Loaded(frame.openPath(sandbox_->File(
            "a.der", gui_test::ReadSource(QStringLiteral("docs/screenshot-cert.der")))));
        CProblemsView *problems = child->problemsView();
        const ProblemsModel *model = problems->model();
        QCOMPARE(model->rowCount(), 3);  // two errors, then a warning
        child->treeView()->tree()->setFocus();

        // F8 from the tree: first, second, third, round to the first; Shift+F8 back.
        const int order[] = {0, 1, 2, 0};
        for (int row : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
            QCOMPARE(child->selection().item(), model->nodeOf(row));
            // The tree's current node must follow the selection, not only the selection object.
            QCOMPARE(child->treeView()->currentNode(), model->nodeOf(row));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(child->selection().item(), model->nodeOf(2));

        // Sorted by offset, largest first: the warning (offset 135) leads.
        problems->table()->sortByColumn(ProblemsModel::kOffsetColumn, Qt::DescendingOrder);
        // Sorting is done on the filter model, so rows are read from it rather than from the
        // source model. With offsets descending, row 2 holds the serial error at 13.
        QCOMPARE(problems->filter()->index(0, ProblemsModel::kSeverityColumn).data().toString(),
                 QStringLiteral("警告"));
        QCOMPARE(problems->filter()->index(2, ProblemsModel::kOffsetColumn).data().toString(),
                 QStringLiteral("13"));

        // Filters: warnings only; errors whose text holds "time"; the title counts.
        problems->severityBox()->setCurrentIndex(int(ProblemsFilter::Severities::warnings));
        QCOMPARE(problems->filter()->rowCount(), 1);
        problems->severityBox()->setCurrentIndex(int(ProblemsFilter::Severities::errors));
        problems->filterEdit()->setText(QStringLiteral("TIME"));
        QCOMPARE(problems->filter()->rowCount(), 1);
        // The title counts the rows the filters leave: one here.
        QVERIFY2(problems->title()->text().contains(QStringLiteral("显示 1 个")),
                 qPrintable(problems->title()->text()));
        // The next problem must be the only row the filters leave, the error at offset 120, not
        // row 0 at offset 13.
        QVERIFY(problems->selectNextProblem(1));
        QCOMPARE(child->document().store().record(child->selection().item()).offset, 120);
    }

    void status_bar_shows_caret_and_item_range() {
        CMainFrame frame;
        frame.show();
        CChildFrame *child = gui_test::Loaded(frame.openPath(sandbox_->File(
            "a.der", gui_test::ReadSource(QStringLiteral("docs/screenshot-cert.der")))));
        // The serial number: 2 header bytes and 20 content bytes at 13.
        const auto serial = child->problemsView()->model()->nodeOf(0);
        // Selecting the serial number gives "13-35": 13 + 2 header bytes + 20 content bytes = 35,
        // and 0xD is 13.
        child->selection().set_item(serial);
        QCOMPARE(frame.positionLabel()->text(),
                 QStringLiteral("偏移 13 (0xD)  项 13-35（22 字节）"));
        // A caret move inside the same item still updates the offset.
        child->selection().go_to_offset(30);
        // The caret moves to 30 (0x1E), inside 13–35. The offset must still update even though the
        // item does not change.
        QVERIFY2(frame.positionLabel()->text().startsWith(QStringLiteral("偏移 30 (0x1E)  项 ")),
                 qPrintable(frame.positionLabel()->text()));
    }

    void hex_and_details_speak() {
        CMainFrame frame;
        frame.show();
        CChildFrame *child = gui_test::Loaded(frame.openPath(sandbox_->File(
            "a.der", gui_test::ReadSource(QStringLiteral("docs/screenshot-cert.der")))));
        // The hex widget's accessible name is fixed, while its value reports the caret's offset in
        // decimal and hex together with the byte there.
        child->selection().set_item(child->problemsView()->model()->nodeOf(0));  // at 13: 02
        QAccessibleInterface *hex =
            QAccessible::queryAccessibleInterface(child->hexView()->control()->Widget());
        QVERIFY(hex);
        QCOMPARE(hex->text(QAccessible::Name), QStringLiteral("十六进制数据"));
        QCOMPARE(hex->text(QAccessible::Value), QStringLiteral("偏移 13 (0xD)，字节 02"));
        child->selection().go_to_offset(16);
        QCOMPARE(hex->text(QAccessible::Value), QStringLiteral("偏移 16 (0x10)，字节 5B"));

        QAccessibleInterface *details =
            QAccessible::queryAccessibleInterface(child->infoView()->edit());
        // The details must offer a text interface. Its whole text, from 0 to characterCount,
        // starts with the translated type label.
        QVERIFY(details && details->textInterface());
        QVERIFY(details->textInterface()
                    ->text(0, details->textInterface()->characterCount())
                    .startsWith(QStringLiteral("类型      :  ")));
    }

    // The tree is heard as a tree: items nested as the dump nests them, an
    // item's children only while it is expanded, each with its state.
    void tree_speaks_as_a_tree() {
        CMainFrame frame;
        frame.show();
        CChildFrame *child = gui_test::Loaded(frame.openPath(sandbox_->File(
            "a.der", gui_test::ReadSource(QStringLiteral("docs/screenshot-cert.der")))));
        const varnel::DumpStore &store = child->document().store();
        DumpTreeControl *control = child->treeView()->tree();
        DumpTreeModel *model = child->treeView()->model();
        QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(control);
        QVERIFY(tree);
        QCOMPARE(tree->role(), QAccessible::Tree);
        QCOMPARE(tree->text(QAccessible::Name), QStringLiteral("结构"));
        // The tree's accessible children are exactly the store's top-level items.
        QCOMPARE(tree->childCount(), int(store.top_level_count()));

        // Certificate -> tbsCertificate -> serial number, by the structure.
        const auto serialNode = child->problemsView()->model()->nodeOf(0);
        const auto tbsNode = store.parent(serialNode);
        const auto certNode = store.parent(tbsNode);
        QCOMPARE(store.parent(certNode), varnel::DumpStore::kNoNode);
        QAccessibleInterface *cert = tree->child(int(store.row(certNode)));
        QVERIFY(cert);
        QCOMPARE(cert->role(), QAccessible::TreeItem);
        QCOMPARE(cert->parent(), tree);
        QCOMPARE(tree->indexOfChild(cert), int(store.row(certNode)));
        // Each item's accessible name is the model's display text for that node.
        QCOMPARE(cert->text(QAccessible::Name),
                 model->indexOf(certNode).data(Qt::DisplayRole).toString());
        QCOMPARE(cert->childCount(), int(store.child_count(certNode)));  // expanded on load
        QAccessibleInterface *tbs = cert->child(int(store.row(tbsNode)));
        QVERIFY(tbs);
        QCOMPARE(tbs->parent(), cert);
        QCOMPARE(cert->indexOfChild(tbs), int(store.row(tbsNode)));
        // Asking for the same child twice must return the same interface pointer.
        QCOMPARE(cert->child(int(store.row(tbsNode))), tbs);  // one interface per item
        QAccessibleInterface *serial = tbs->child(int(store.row(serialNode)));
        QVERIFY(serial);
        QCOMPARE(serial->text(QAccessible::Name),
                 model->indexOf(serialNode).data(Qt::DisplayRole).toString());
        // For the serial number, the display text must end with its type name.
        QVERIFY(serial->text(QAccessible::Name).endsWith(QStringLiteral("INTEGER")));
        QCOMPARE(serial->childCount(), 0);
        QVERIFY(!serial->state().expandable);
        QVERIFY(tbs->state().expandable && tbs->state().expanded && !tbs->state().collapsed);
        QVERIFY(!serial->rect().isEmpty());

        // The selected item has the focus while the tree has it.
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // The tree gets focus before the selection is made, so the selected item can report being
        // focused as well as selected.
        control->setFocus();
        child->selection().set_item(serialNode);
        QVERIFY(serial->state().selected && serial->state().focused);
        QCOMPARE(tree->focusChild(), serial);

        // Collapsed: no children heard, and the rows below are gone.
        model->collapse(tbsNode);
        QVERIFY(tbs->state().collapsed && !tbs->state().expanded);
        QCOMPARE(tbs->childCount(), 0);
        QVERIFY(serial->state().invisible);
        QVERIFY(serial->rect().isEmpty());
        model->expand(tbsNode);
        QCOMPARE(tbs->childCount(), int(store.child_count(tbsNode)));
    }

    // A problem's details and its row's tooltip say what it means, in the
    // window language.
    void problems_are_explained() {
        CMainFrame frame;
        frame.show();
        CChildFrame *child = gui_test::Loaded(frame.openPath(sandbox_->File(
            "a.der", gui_test::ReadSource(QStringLiteral("docs/screenshot-cert.der")))));
        const ProblemsModel *model = child->problemsView()->model();
        // Every row's message tooltip must be non-empty and must appear in the details after "说明："
        // when its row is selected.
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString tip =
                model->index(row, ProblemsModel::kMessageColumn).data(Qt::ToolTipRole).toString();
            QVERIFY2(!tip.isEmpty(), qPrintable(QString::number(row)));
            child->selection().set_item(model->nodeOf(row));
            QVERIFY2(child->infoView()->detailText().contains(QStringLiteral("说明：") + tip),
                     qPrintable(child->infoView()->detailText()));
        }
        // The type column's tooltip, read in Chinese and then in English, must change with the
        // language. The English one must begin with an ASCII character.
        const QString chinese =
            model->index(0, ProblemsModel::kTypeColumn).data(Qt::ToolTipRole).toString();
        choose(frame, QStringLiteral("English"));
        const QString english =
            model->index(0, ProblemsModel::kTypeColumn).data(Qt::ToolTipRole).toString();
        QVERIFY(!english.isEmpty() && english != chinese);
        QVERIFY2(english.at(0).unicode() < 128, qPrintable(english));
        // Row 0 is selected again, so the details are expected to show the English explanation.
        child->selection().set_item(model->nodeOf(0));
        QVERIFY(child->infoView()->detailText().contains(english));
        // The level column is wide enough for the English words, too.
        QTableView *table = child->problemsView()->table();
        // After the switch, the severity column must be wider than "Warning" in the table's own
        // font.
        QVERIFY(table->horizontalHeader()->sectionSize(ProblemsModel::kSeverityColumn) >
                table->fontMetrics().horizontalAdvance(QStringLiteral("Warning")));
    }

    // Items over the clipboard's limit: their copy entries are disabled and
    // say why; saving stays open, and smaller items copy as before.
    void copy_disabled_for_items_over_the_limit() {
        // SEQUENCE { INTEGER 5, OCTET STRING of the limit plus one byte }
        const int big = int(hex::kMaxClipboardBytes) + 1;
        QByteArray octets(big, 'A');
        // Encodes a length as 0x84 followed by four big-endian bytes, always in that long form.
        // For example, n = 3 gives 84 00 00 00 03.
        auto length = [](int n) {
            return QByteArray("\x84", 1) + char(n >> 24) + char((n >> 16) & 0xFF) +
                   char((n >> 8) & 0xFF) + char(n & 0xFF);
        };
        // INTEGER 5 (02 01 05) followed by an OCTET STRING tag, its length and the filler bytes,
        // all wrapped in a SEQUENCE (tag 30) at the next line.
        const QByteArray inner = QByteArray("\x02\x01\x05", 3) + '\x04' + length(big) + octets;
        const QByteArray file = '\x30' + length(int(inner.size())) + inner;
        CMainFrame frame;
        // The frame is never shown; loading and context menus work without it.
        CChildFrame *child = gui_test::Loaded(frame.openPath(sandbox_->File("big.der", file)));
        QVERIFY(child->outcome().shown());
        const varnel::DumpStore &store = child->document().store();
        // By the comment above, these are the two children of the SEQUENCE: the INTEGER and the
        // oversized OCTET STRING.
        const auto integer = store.child(0, 0);
        const auto octetString = store.child(0, 1);
        QCOMPARE(qint64(store.record(octetString).content_length), qint64(big));
        for (const auto node : {integer, octetString}) {
            // Each node's context menu is built directly with no parent widget and freed by the
            // unique_ptr after its entries are read.
            std::unique_ptr<QMenu> menu(child->treeView()->createContextMenu(node, nullptr));
            const bool tooLarge = node == octetString;
            int copies = 0;
            for (QAction *action : menu->actions()) {
                // Copy entries are enabled only for the small item, and only the oversized one
                // names the limit in its tooltip. Save-as stays enabled for both.
                if (action->text().startsWith(QStringLiteral("复制"))) {
                    ++copies;
                    QCOMPARE(action->isEnabled(), !tooLarge);
                    QCOMPARE(action->toolTip().contains(QStringLiteral("16 MB")), tooLarge);
                } else if (action->text().startsWith(QStringLiteral("另存为"))) {
                    QVERIFY(action->isEnabled());
                }
            }
            QCOMPARE(copies, 6);  // hex, Base64, PEM, dump text, SHA-1, SHA-256
        }
    }

  private:
    // Recreated in init and released in cleanup, so each test writes into its own sandbox.
    std::unique_ptr<Sandbox> sandbox_;
};

// QTEST_MAIN creates the application object and runs every private slot in declaration order, with
// init and cleanup around each one.
QTEST_MAIN(NativeTest)
#include "native_test.moc"
