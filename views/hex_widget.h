// The hex widget: rows of 16 bytes with an offset column, hex digits and a
// character column, a heading row and a status line. It shows memory that
// its host owns, takes colours from a callback, and reports caret moves; it
// never interprets the bytes.
//
// Use it through IHexCtrl (CreateHexCtrl, then Create, then AttachData) or
// as a HexWidget, which adds the calls below. Create must come first either
// way: before it, AttachData is ignored.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <optional>
#include <span>
#include <vector>

#include "views/hex_ctrl.h"
#include "views/hex_layout.h"

class QMenu;

namespace hex {

class HexStatusLine;

class HexWidget : public QAbstractScrollArea, public IHexCtrl {
    Q_OBJECT

  public:
    explicit HexWidget(QWidget *parent = nullptr);
    ~HexWidget() override;

    // IHexCtrl
    bool Create(const HEXCREATE &create) override;
    void AttachData(const HEXBYTES &bytes) override;
    std::uint64_t CaretOffset() const override;
    void PlaceCaret(std::uint64_t offset, bool firstDigit, bool repaint) override;
    HEXVISIBILITY OffsetVisibility(std::uint64_t offset) const override;
    void ScrollToOffset(std::uint64_t offset, int position) override;
    void Repaint() override;
    void DestroyControl() override;
    QWidget *Widget() override;

    // The colours in use (from the palette unless given at creation).
    const HexColors &colors() const { return colors_; }

    struct Range {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;  // 0: none
        bool contains(std::uint64_t o) const { return o >= offset && o - offset < length; }
    };

    bool isCreated() const { return created_; }
    unsigned controlId() const { return id_; }
    std::uint64_t dataSize() const { return size_; }
    // The byte at an offset, or -1 past the data.
    int byteAt(std::uint64_t offset) const;
    bool caretOnFirstDigit() const { return firstDigit_; }
    Pane caretPane() const { return caretPane_; }

    // Selection (painted in the selection colours, copied by Ctrl+C). Setting
    // clamps to the data and leaves the caret where it is.
    Range selection() const { return selection_; }
    void setSelection(std::uint64_t offset, std::uint64_t length);
    void clearSelection() { setSelection(0, 0); }

    // Caret onto offset, scrolled into view (centred when it was off screen),
    // selection cleared, then the caret-moved notification. False without
    // data or past the end.
    bool goToOffset(std::uint64_t offset);

    void copySelectionAsHex();
    void copySelectionAsText();
    // The context menu (copy as hex, copy as text, go to offset); the caller
    // owns it and may add actions.
    QMenu *createContextMenu(QWidget *parent);

    std::uint64_t topRow() const { return topRow_; }
    int visibleRows() const;  // rows that fit whole below the heading
    // Where the byte's cell in the pane is drawn, in viewport coordinates;
    // empty when the byte is not on screen.
    QRectF byteRect(std::uint64_t offset, Pane pane) const;
    QString statusText() const;

  signals:
    // kNotifyCaretMoved after every caret move, emitted before the call that
    // moved the caret returns (connect directly; handlers may call back).
    void hexNotify(const hex::HexNotifyHeader &header);
    // Ctrl+G or the context menu's entry: the host asks for an offset.
    void goToRequested();

  protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    friend class HexStatusLine;

    struct ByteColors {
        QColor back, hexText, charText;
    };
    struct StatusPart {
        QString text;
        bool value = false;  // painted in the value colour, else the label colour
    };
    struct Hit {
        std::uint64_t offset = 0;
        Pane pane = Pane::None;
        int nibble = 0;
        bool exact = false;
    };

    bool hasData() const { return size_ != 0; }
    void updateMetrics();
    void updateScrollBars();
    void layoutStatusLine();
    void setTopRow(std::uint64_t top);
    std::uint64_t maxTopRow() const;
    void onBarValue(int value);
    void onBarAction(int action);
    void ensureCaretVisible();
    void showColumns(int column, int count);
    void moveCaret(std::uint64_t target, bool extend, bool firstDigit = true);
    void notifyCaretMoved();
    void updateStatus();
    void showMessage(const QString &text);
    Hit hitTest(QPointF pos) const;
    bool isCommandKey(QKeyEvent *e) const;
    ByteColors colorsFor(std::uint64_t offset);
    void paintHeading(QPainter &p, qreal x0);
    void paintRow(QPainter &p, std::uint64_t row, qreal x0, qreal y);
    std::vector<StatusPart> statusParts() const;
    void paintStatus(QPainter &p, const QRect &r);
    std::span<const std::byte> selectedBytes() const;
    qreal columnX(int column) const;

    // Settings from Create
    bool created_ = false;
    unsigned id_ = 0;
    HexColors colors_{};
    bool ownColors_ = false;  // given at creation: kept on palette changes
    double scrollRatio_ = 3.0;
    bool ratioCountsLines_ = true;
    bool statusLineShown_ = true;

    // Data (not owned)
    const std::byte *data_ = nullptr;
    std::uint64_t size_ = 0;
    IHexVirtColors *colorSource_ = nullptr;

    // Caret and ranges
    std::uint64_t caret_ = 0;
    std::uint64_t anchor_ = 0;
    bool firstDigit_ = true;
    Pane caretPane_ = Pane::Hex;
    Range selection_;
    bool dragging_ = false;

    // View
    RowLayout layout_;
    ScrollMap scrollMap_;
    std::uint64_t topRow_ = 0;
    bool syncingBar_ = false;
    int wheelRemainder_ = 0;
    qreal charWidth_ = 8;
    int lineHeight_ = 16;
    int ascent_ = 12;
    qreal padding_ = 4;

    HexStatusLine *statusLine_ = nullptr;
    QString message_;
};

}  // namespace hex
