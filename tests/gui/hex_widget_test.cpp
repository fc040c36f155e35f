// The hex widget seen from its host: caret placement and notification,
// visibility and scrolling, mouse and keys, colours, clipboard, go-to, and
// data beyond the 32-bit range.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <memory>
#include <vector>

#include "views/hex_widget.h"

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

using hex::HexWidget;
using hex::Pane;

namespace {

constexpr unsigned kId = 1003;

std::vector<std::byte> pattern(std::size_t size) {
    std::vector<std::byte> v(size);
    for (std::size_t i = 0; i < size; ++i) v[i] = static_cast<std::byte>(i * 7 + 3);
    return v;
}

// A host window with one control made the way the viewer makes it.
struct Host {
    QWidget window;
    HexWidget *hex = nullptr;
    std::vector<std::uint64_t> notified;  // caret offsets seen by notification 268

    explicit Host(QSize size = {760, 400}) {
        window.resize(size);
        hex = static_cast<HexWidget *>(hex::CreateHexCtrl());
        hex::HEXCREATE create;
        create.colors = hex::defaultHexColors(window.palette());
        create.parent = &window;
        create.rect = QRect(QPoint(0, 0), size);
        create.id = kId;
        hex->Create(create);
        QObject::connect(hex, &HexWidget::hexNotify, hex, [this](const hex::HexNotifyHeader &h) {
            QCOMPARE(h.code, hex::kNotifyCaretMoved);
            QCOMPARE(h.id, kId);
            QCOMPARE(h.window, static_cast<QWidget *>(hex));
            notified.push_back(hex->CaretOffset());
        });
        window.show();
    }

    void attach(std::vector<std::byte> &data, hex::IHexVirtColors *colors = nullptr,
                bool editable = false) {
        hex::HEXBYTES bytes;
        bytes.data = data.data();
        bytes.size = data.size();
        bytes.colors = colors;
        bytes.editable = editable;
        hex->AttachData(bytes);
    }

    QPoint cellCentre(std::uint64_t offset, Pane pane, int nibble = 0) const {
        QRectF r = hex->byteRect(offset, pane);
        if (pane == Pane::Hex) r.setWidth(r.width() / 2), r.translate(nibble * r.width(), 0);
        return r.center().toPoint();
    }
};

// Share of the pixels in rect (logical coordinates) that have the colour.
double shareOf(const QImage &image, const QRectF &rect, QColor colour) {
    const qreal dpr = image.devicePixelRatio();
    QRect r = QRectF(rect.topLeft() * dpr, rect.size() * dpr).toAlignedRect() & image.rect();
    int hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) hits += QColor(image.pixel(x, y)) == colour;
    return r.isEmpty() ? 0 : double(hits) / (r.width() * r.height());
}

// Colours one byte and records every offset it is asked about.
struct RecordingColors : hex::IHexVirtColors {
    std::uint64_t red = UINT64_MAX;
    std::vector<std::uint64_t> asked;
    bool QueryByteColors(hex::HEXBYTECOLOR &c) override {
        asked.push_back(c.offset);
        if (c.offset != red) return false;
        c.back = hex::rgb(255, 0, 0);
        c.text = hex::rgb(0, 0, 0);
        return true;
    }
};

}  // namespace

class HexWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void withoutData();
    void placeCaretNotifiesSynchronously();
    void offsetVisibility();
    void scrollToOffset_data();
    void scrollToOffset();
    void clickMovesCaret();
    void caretKeys_data();
    void caretKeys();
    void caretStaysVisible();
    void wheelScrollsByTheRatio();
    void selectionAndClipboard();
    void colorsAskedOnlyForPaintedBytes();
    void goToOffset_data();
    void goToOffset();
    void statusAndEditing();
    void beyond32BitRange();
    void screenshot();
};

void HexWidgetTest::withoutData() {
    // Before Create, data is ignored.
    std::vector<std::byte> data = pattern(64);
    std::unique_ptr<HexWidget> loose(new HexWidget);
    hex::HEXBYTES bytes{data.data(), data.size()};
    loose->AttachData(bytes);
    QCOMPARE(loose->dataSize(), 0u);
    QVERIFY(!loose->Widget());

    // DestroyControl takes the window with it, out of its parent.
    {
        QWidget parent;
        hex::IHexCtrl *ctrl = hex::CreateHexCtrl();
        hex::HEXCREATE create;
        create.parent = &parent;
        ctrl->Create(create);
        QPointer<QWidget> window = ctrl->Widget();
        QVERIFY(window && window->parent() == &parent);
        ctrl->DestroyControl();
        QVERIFY(!window);
        QVERIFY(parent.children().isEmpty());
    }

    Host host;
    for (std::uint64_t size : {0u, 64u}) {
        // Count 0, and a null pointer with a count, both leave it empty.
        hex::HEXBYTES empty{size ? nullptr : data.data(), size};
        host.hex->AttachData(empty);
        QCOMPARE(host.hex->CaretOffset(), 0u);
        hex::HEXVISIBILITY v = host.hex->OffsetVisibility(0);
        QCOMPARE(int(v.vertical), -1);
        QCOMPARE(int(v.horizontal), -1);
        host.hex->PlaceCaret(0, true, true);
        host.hex->ScrollToOffset(0, 0);
        QVERIFY(host.notified.empty());
        host.hex->grab();  // paints the heading alone
    }
}

void HexWidgetTest::placeCaretNotifiesSynchronously() {
    Host host;
    std::vector<std::byte> data = pattern(100);
    host.attach(data);
    QCOMPARE(host.hex->CaretOffset(), 0u);

    host.hex->PlaceCaret(42, true, true);
    QCOMPARE(host.notified, std::vector<std::uint64_t>{42});  // no event loop ran
    QVERIFY(host.hex->caretOnFirstDigit());
    host.hex->PlaceCaret(99, false, false);
    QCOMPARE(host.notified.back(), 99u);
    QVERIFY(!host.hex->caretOnFirstDigit());

    // At or past the end: ignored, no notification.
    host.notified.clear();
    for (std::uint64_t bad : {100ull, 101ull, ~0ull}) host.hex->PlaceCaret(bad, true, true);
    QVERIFY(host.notified.empty());
    QCOMPARE(host.hex->CaretOffset(), 99u);

    // A handler that places the caret again, as the tree view does, runs
    // nested inside the first call.
    bool nested = false;
    auto c = connect(host.hex, &HexWidget::hexNotify, host.hex, [&] {
        if (nested) return;
        nested = true;
        host.hex->PlaceCaret(7, true, true);
    });
    host.notified.clear();
    host.hex->PlaceCaret(50, true, true);
    disconnect(c);
    QCOMPARE(host.notified, (std::vector<std::uint64_t>{50, 7}));  // the host's handler runs first
    QCOMPARE(host.hex->CaretOffset(), 7u);
}

void HexWidgetTest::offsetVisibility() {
    Host host;
    std::vector<std::byte> data = pattern(64 * 1024);
    host.attach(data);
    const std::uint64_t rows = host.hex->visibleRows();
    QVERIFY(rows >= 5);
    host.hex->ScrollToOffset(100 * 16, -1);
    QCOMPARE(host.hex->topRow(), 100u);

    struct Case {
        std::uint64_t offset;
        int vertical;
    } cases[] = {
        {0, -1},
        {99 * 16 + 15, -1},               // last byte of the row above
        {100 * 16, 0},                    // first byte of the top row
        {(100 + rows - 1) * 16 + 15, 0},  // last whole row
        {(100 + rows) * 16, 1},           // the row below (at most partly shown)
        {data.size() - 1, 1},
    };
    for (const Case &c : cases) {
        hex::HEXVISIBILITY v = host.hex->OffsetVisibility(c.offset);
        QCOMPARE(int(v.vertical), c.vertical);
        QCOMPARE(int(v.horizontal), 0);
    }

    // Horizontally: in a narrow control the right half of a row is off to the
    // right; scrolled fully right, the left half is off to the left.
    host.hex->resize(300, 400);
    QCOMPARE(int(host.hex->OffsetVisibility(100 * 16).horizontal), 0);
    QCOMPARE(int(host.hex->OffsetVisibility(100 * 16 + 15).horizontal), 1);
    host.hex->horizontalScrollBar()->setValue(host.hex->horizontalScrollBar()->maximum());
    QCOMPARE(int(host.hex->OffsetVisibility(100 * 16).horizontal), -1);
    // ScrollToOffset brings the column back.
    host.hex->ScrollToOffset(100 * 16 + 1, -1);
    QCOMPARE(int(host.hex->OffsetVisibility(100 * 16 + 1).horizontal), 0);
}

void HexWidgetTest::scrollToOffset_data() {
    QTest::addColumn<qulonglong>("row");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expectedFromTop");  // -1: the last possible top row
    QTest::newRow("top") << 500ull << -1 << 0;
    QTest::newRow("centre") << 500ull << 0 << 1000;  // 1000: half the visible rows
    QTest::newRow("bottom") << 500ull << 1 << 2000;  // 2000: visible rows - 1
    QTest::newRow("top of the first row") << 0ull << -1 << 0;
    QTest::newRow("bottom of the first row") << 0ull << 1 << 0;
    QTest::newRow("top near the end clamps") << 4095ull << -1 << -1;
}

void HexWidgetTest::scrollToOffset() {
    QFETCH(qulonglong, row);
    QFETCH(int, position);
    QFETCH(int, expectedFromTop);
    Host host;
    std::vector<std::byte> data = pattern(4096 * 16);
    host.attach(data);
    const std::uint64_t rows = host.hex->visibleRows();
    host.hex->ScrollToOffset(row * 16 + 5, position);
    std::uint64_t top = host.hex->topRow();
    if (expectedFromTop == -1)
        QCOMPARE(top, 4096 - rows);
    else if (row == 0)
        QCOMPARE(top, 0u);
    else {
        std::uint64_t back = expectedFromTop == 0      ? 0
                             : expectedFromTop == 1000 ? rows / 2
                                                       : rows - 1;
        QCOMPARE(top, row - back);
    }
    QCOMPARE(int(host.hex->OffsetVisibility(row * 16 + 5).vertical), 0);

    // Past the end: ignored.
    host.hex->ScrollToOffset(data.size(), -1);
    QCOMPARE(host.hex->topRow(), top);
}

void HexWidgetTest::clickMovesCaret() {
    Host host;
    std::vector<std::byte> data = pattern(1000);
    host.attach(data);
    host.hex->ScrollToOffset(320, -1);
    QWidget *vp = host.hex->viewport();

    struct Case {
        std::uint64_t offset;
        Pane pane;
        int nibble;
    } cases[] = {{0x147, Pane::Hex, 0}, {0x14F, Pane::Hex, 1}, {0x150, Pane::Text, 0}};
    for (const Case &c : cases) {
        host.notified.clear();
        QTest::mouseClick(vp, Qt::LeftButton, {}, host.cellCentre(c.offset, c.pane, c.nibble));
        QCOMPARE(host.notified, std::vector<std::uint64_t>{c.offset});
        QCOMPARE(host.hex->caretPane(), c.pane);
        QCOMPARE(host.hex->caretOnFirstDigit(), c.nibble == 0);
    }

    // The heading row and the offset column are not bytes.
    host.notified.clear();
    QRectF cell = host.hex->byteRect(0x150, Pane::Hex);
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(int(cell.center().x()), 2));
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(8, int(cell.center().y())));
    QVERIFY(host.notified.empty());
    QCOMPARE(host.hex->CaretOffset(), 0x150u);
}

void HexWidgetTest::caretKeys_data() {
    QTest::addColumn<qulonglong>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<qulonglong>("expected");  // the data is 1000 bytes: last row 0x3E0..0x3E7
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("right") << 0x25ull << int(Qt::Key_Right) << none << 0x26ull;
    QTest::newRow("left") << 0x25ull << int(Qt::Key_Left) << none << 0x24ull;
    QTest::newRow("down") << 0x25ull << int(Qt::Key_Down) << none << 0x35ull;
    QTest::newRow("up") << 0x25ull << int(Qt::Key_Up) << none << 0x15ull;
    QTest::newRow("home") << 0x25ull << int(Qt::Key_Home) << none << 0x20ull;
    QTest::newRow("end") << 0x25ull << int(Qt::Key_End) << none << 0x2Full;
    QTest::newRow("ctrl+home") << 0x25ull << int(Qt::Key_Home) << ctrl << 0ull;
    QTest::newRow("ctrl+end") << 0x25ull << int(Qt::Key_End) << ctrl << 999ull;
    QTest::newRow("end in the short last row") << 0x3E2ull << int(Qt::Key_End) << none << 999ull;
    QTest::newRow("down into the short last row")
        << 0x3DEull << int(Qt::Key_Down) << none << 999ull;
    QTest::newRow("left at the start") << 0ull << int(Qt::Key_Left) << none << 0ull;
    QTest::newRow("right at the end") << 999ull << int(Qt::Key_Right) << none << 999ull;
    QTest::newRow("up in the first row") << 5ull << int(Qt::Key_Up) << none << 5ull;
    QTest::newRow("down in the last row") << 0x3E1ull << int(Qt::Key_Down) << none << 0x3E1ull;
    QTest::newRow("page up near the start") << 0x45ull << int(Qt::Key_PageUp) << none << 5ull;
}

void HexWidgetTest::caretKeys() {
    QFETCH(qulonglong, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(qulonglong, expected);
    Host host;
    std::vector<std::byte> data = pattern(1000);
    host.attach(data);
    host.hex->PlaceCaret(start, true, false);
    host.notified.clear();
    QTest::keyClick(host.hex, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(host.hex->CaretOffset(), expected);
    // One notification per move, none when the caret stays.
    QCOMPARE(host.notified.size(), std::size_t(expected != start ? 1 : 0));
}

void HexWidgetTest::caretStaysVisible() {
    Host host;
    std::vector<std::byte> data = pattern(64 * 1024);
    host.attach(data);
    const std::uint64_t rows = host.hex->visibleRows();
    host.hex->PlaceCaret((rows - 1) * 16, true, false);
    QCOMPARE(host.hex->topRow(), 0u);
    QTest::keyClick(host.hex, Qt::Key_Down);
    QCOMPARE(host.hex->topRow(), 1u);
    QTest::keyClick(host.hex, Qt::Key_PageDown);
    QCOMPARE(host.hex->CaretOffset(), (2 * rows) * 16);
    QCOMPARE(int(host.hex->OffsetVisibility(host.hex->CaretOffset()).vertical), 0);
    QTest::keyClick(host.hex, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(int(host.hex->OffsetVisibility(data.size() - 1).vertical), 0);
    QTest::keyClick(host.hex, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(host.hex->topRow(), 0u);
    // PlaceCaret leaves the scrolling to its caller.
    host.hex->PlaceCaret(data.size() - 1, true, true);
    QCOMPARE(host.hex->topRow(), 0u);
}

void HexWidgetTest::wheelScrollsByTheRatio() {
    struct Case {
        double ratio;
        bool lines;
        int notches;       // negative: towards the end
        int expectedRows;  // -1: one page
    } cases[] = {
        {1.0, false, -1, -1},  // the viewer's setting: a page per notch
        {3.0, true, -2, 6},
        {3.0, true, 1, 0},  // cannot go above the first row
    };
    std::vector<std::byte> data = pattern(64 * 1024);
    for (const Case &c : cases) {
        QWidget window;
        auto *widget = static_cast<HexWidget *>(hex::CreateHexCtrl());
        hex::HEXCREATE create;
        create.parent = &window;
        create.rect = QRect(0, 0, 700, 300);
        create.scrollRatio = c.ratio;
        create.ratioCountsLines = c.lines;
        QVERIFY(widget->Create(create));
        QVERIFY(!widget->Create(create));  // only once
        widget->AttachData(hex::HEXBYTES{data.data(), data.size()});
        window.show();
        QPointF at = widget->viewport()->rect().center();
        QWheelEvent wheel(at, widget->viewport()->mapToGlobal(at), {}, {0, 120 * c.notches},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget->viewport(), &wheel);
        int expected = c.expectedRows < 0 ? widget->visibleRows() : c.expectedRows;
        QCOMPARE(widget->topRow(), std::uint64_t(expected));
    }
}

void HexWidgetTest::selectionAndClipboard() {
    Host host;
    std::vector<std::byte> data = pattern(300);
    host.attach(data);
    QClipboard *clipboard = QApplication::clipboard();

    // Shift with the keys, from the caret, either direction.
    host.hex->PlaceCaret(0x12, true, false);
    for (int i = 0; i < 3; ++i) QTest::keyClick(host.hex, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(host.hex->selection().offset, 0x12u);
    QCOMPARE(host.hex->selection().length, 4u);
    QTest::keyClick(host.hex, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("81 88 8F 96"));
    QTest::keyClick(host.hex, Qt::Key_Up, Qt::ShiftModifier);  // past the anchor, upwards
    QCOMPARE(host.hex->selection().offset, 5u);
    QCOMPARE(host.hex->selection().length, 14u);
    QTest::keyClick(host.hex, Qt::Key_Left);  // a plain key drops the selection
    QCOMPARE(host.hex->selection().length, 0u);

    // Dragging from a digit to a character two rows down.
    QWidget *vp = host.hex->viewport();
    host.notified.clear();
    QTest::mousePress(vp, Qt::LeftButton, {}, host.cellCentre(0x21, Pane::Hex));
    QTest::mouseMove(vp, host.cellCentre(0x43, Pane::Text));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, host.cellCentre(0x43, Pane::Text));
    QCOMPARE(host.hex->selection().offset, 0x21u);
    QCOMPARE(host.hex->selection().length, 0x23u);
    QCOMPARE(host.notified, (std::vector<std::uint64_t>{0x21, 0x43}));

    // The context menu's copy actions.
    host.hex->setSelection(5, 3);
    std::unique_ptr<QMenu> menu(host.hex->createContextMenu(nullptr));
    QStringList texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
    QCOMPARE(texts, (QStringList{"复制为十六进制", "复制为文本", "转到偏移..."}));
    menu->actions().at(1)->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("&-4"));
    menu->actions().at(0)->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("26 2D 34"));

    // Programmatic selection clamps to the data.
    host.hex->setSelection(290, 100);
    QCOMPARE(host.hex->selection().length, 10u);
}

void HexWidgetTest::colorsAskedOnlyForPaintedBytes() {
    Host host;
    std::vector<std::byte> data = pattern(1 << 20);
    RecordingColors colors;
    host.attach(data, &colors);
    host.hex->ScrollToOffset(512 * 1024, -1);
    colors.red = 512 * 1024 + 16 * 3 + 5;
    colors.asked.clear();
    QImage image = host.hex->grab().toImage();

    // Exactly the bytes of the rows on screen, each once.
    const std::uint64_t first = host.hex->topRow() * 16;
    const int height = host.hex->viewport()->height();
    QVERIFY(!colors.asked.empty());
    std::vector<std::uint64_t> sorted = colors.asked;
    std::sort(sorted.begin(), sorted.end());
    QVERIFY(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
    QCOMPARE(sorted.front(), first);
    const std::uint64_t lastRow = sorted.back() / 16;
    QVERIFY(host.hex->byteRect(sorted.back(), Pane::Hex).top() < height);
    QVERIFY(host.hex->byteRect((lastRow + 1) * 16, Pane::Hex).isEmpty());
    QCOMPARE(sorted.size(), (lastRow + 1) * 16 - first);

    // The answer shows in both panes, offset by the viewport's place.
    const QPoint vpOffset = host.hex->viewport()->mapTo(host.hex, QPoint(0, 0));
    for (Pane pane : {Pane::Hex, Pane::Text}) {
        QRectF red = host.hex->byteRect(colors.red, pane).translated(vpOffset);
        QRectF plain = host.hex->byteRect(colors.red + 16, pane).translated(vpOffset);
        QVERIFY(shareOf(image, red, Qt::red) > 0.4);
        QCOMPARE(shareOf(image, plain, Qt::red), 0.0);
    }
}

void HexWidgetTest::goToOffset_data() {
    QTest::addColumn<qulonglong>("offset");
    QTest::addColumn<bool>("moved");
    QTest::newRow("on screen") << 20ull << true;
    QTest::newRow("far below") << 3000ull << true;
    QTest::newRow("last byte") << 4095ull << true;
    QTest::newRow("past the end") << 4096ull << false;
}

void HexWidgetTest::goToOffset() {
    QFETCH(qulonglong, offset);
    QFETCH(bool, moved);
    Host host;
    std::vector<std::byte> data = pattern(4096);
    host.attach(data);
    host.hex->PlaceCaret(7, true, false);
    host.hex->setSelection(7, 3);
    host.notified.clear();
    QCOMPARE(host.hex->goToOffset(offset), moved);
    QCOMPARE(host.hex->CaretOffset(), moved ? offset : 7ull);
    QCOMPARE(host.notified.size(), std::size_t(moved ? 1 : 0));
    if (!moved) return;
    QCOMPARE(int(host.hex->OffsetVisibility(offset).vertical), 0);
    QCOMPARE(host.hex->selection().length, 0u);

    // Ctrl+G and the context menu's entry leave the asking to the host.
    QSignalSpy asked(host.hex, &HexWidget::goToRequested);
    QTest::keyClick(host.hex, Qt::Key_G, Qt::ControlModifier);
    std::unique_ptr<QMenu> menu(host.hex->createContextMenu(nullptr));
    menu->actions().last()->trigger();
    QCOMPARE(asked.count(), 2);
    QCOMPARE(host.hex->CaretOffset(), offset);
}

void HexWidgetTest::statusAndEditing() {
    Host host;
    std::vector<std::byte> data(40, std::byte{0});
    host.attach(data, nullptr, true);  // the editable flag is accepted and ignored
    host.hex->PlaceCaret(32, true, false);
    host.hex->setSelection(4, 4);
    QCOMPARE(host.hex->statusText(), QStringLiteral("偏移: 0x20 (32)  选中: 4  大小: 40  RO"));

    // Read-only: typing changes nothing.
    QTest::keyClicks(host.hex, "ab");
    QTest::mouseClick(host.hex->viewport(), Qt::LeftButton, {}, host.cellCentre(36, Pane::Text));
    QTest::keyClicks(host.hex, "Hi");
    QCOMPARE(data, std::vector<std::byte>(40, std::byte{0}));
}

// Data larger than 4 GiB, reserved but never written: rows far beyond what a
// 32-bit scroll bar counts.
void HexWidgetTest::beyond32BitRange() {
#if defined(Q_OS_LINUX)
    const std::uint64_t size = (std::uint64_t{6} << 30) + 5;
    void *mem = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mem == MAP_FAILED) QSKIP("cannot reserve 6 GiB of address space");
    auto unmap = qScopeGuard([&] { munmap(mem, size); });
    Host host;
    hex::HEXBYTES bytes{static_cast<std::byte *>(mem), size};
    host.hex->AttachData(bytes);
    QScrollBar *bar = host.hex->verticalScrollBar();
    const std::uint64_t lastRow = (size - 1) / 16;

    host.hex->ScrollToOffset(size - 1, 1);
    QCOMPARE(host.hex->topRow() + host.hex->visibleRows() - 1, lastRow);
    QCOMPARE(bar->value(), bar->maximum());
    host.hex->grab();

    // The bar's middle is the data's middle.
    bar->setValue(bar->maximum() / 2);
    const double share = double(host.hex->topRow()) / double(lastRow);
    QVERIFY2(share > 0.49 && share < 0.51, qPrintable(QString::number(share)));

    // Offsets past 4 GiB keep all their bits.
    const std::uint64_t far = (std::uint64_t{5} << 30) + 3;
    host.hex->PlaceCaret(far, true, true);
    QCOMPARE(host.hex->CaretOffset(), far);
    host.hex->ScrollToOffset(far, -1);
    QCOMPARE(host.hex->topRow(), far / 16);
    QCOMPARE(int(host.hex->OffsetVisibility(far).vertical), 0);
    QCOMPARE(int(host.hex->OffsetVisibility(far - 16).vertical), -1);
    QTest::keyClick(host.hex, Qt::Key_Down);
    QCOMPARE(host.hex->CaretOffset(), far + 16);
    QTest::keyClick(host.hex, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(host.hex->CaretOffset(), size - 1);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(host.hex->grab().width() > 0);
#else
    QSKIP("needs a lazily reserved mapping");
#endif
}

// Writes a picture of the widget for a person to look at.
void HexWidgetTest::screenshot() {
    struct ItemColors : hex::IHexVirtColors {
        bool QueryByteColors(hex::HEXBYTECOLOR &c) override {
            if (c.offset < 0x10 || c.offset >= 0x10 + 4 + 0x30) return false;
            c.back = c.offset == 0x10  ? hex::rgb(255, 0, 0)
                     : c.offset < 0x14 ? hex::rgb(0, 255, 0)
                                       : hex::rgb(255, 255, 0);
            c.text = 0;
            return true;
        }
    } colors;
    Host host(QSize(720, 300));
    std::vector<std::byte> data = pattern(1000);
    const char text[] = "Hello, hex widget! 0123456789";
    std::memcpy(data.data() + 0x60, text, sizeof text - 1);
    host.attach(data, &colors);
    host.hex->PlaceCaret(0x47, true, true);
    host.hex->setSelection(0x64, 9);
    QCoreApplication::processEvents();  // lets the scroll bars show
    const QString path = QDir::temp().filePath(QStringLiteral("varnel-hex-widget.png"));
    QVERIFY(host.window.grab().save(path));
    qInfo("screenshot: %s", qPrintable(path));
}

QTEST_MAIN(HexWidgetTest)
#include "hex_widget_test.moc"
