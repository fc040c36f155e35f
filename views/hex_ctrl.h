// Interface of the hex control: the records its host fills in, the colour
// callback it asks while painting, and the operations the host calls.
//
// Offsets are 64-bit byte offsets into the shown bytes. Colours in the
// records are COLORREF values (0x00BBGGRR); the widget converts them to
// QColor when it takes them and when it hands them to a callback.
#pragma once

#include <QColor>
#include <QRect>
#include <cstddef>
#include <cstdint>

class QFont;
class QPalette;
class QWidget;

namespace hex {

using COLORREF = std::uint32_t;

// Red, green and blue into a COLORREF (0x00BBGGRR).
constexpr COLORREF rgb(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}

inline QColor toQColor(COLORREF c) {
    return QColor(int(c & 0xFFu), int((c >> 8) & 0xFFu), int((c >> 16) & 0xFFu));
}

inline COLORREF toColorRef(const QColor &c) {
    return rgb(unsigned(c.red()), unsigned(c.green()), unsigned(c.blue()));
}

// Notification code sent after every caret move (click, caret key, PlaceCaret).
constexpr unsigned kNotifyCaretMoved = 268;

// Window styles the control looks at; the others are accepted and ignored.
constexpr std::uint32_t kStyleChild = 0x40000000u;
constexpr std::uint32_t kStyleVisible = 0x10000000u;

// The header of a notification or a callback record: the sender and why.
struct HexNotifyHeader {
    QWidget *window = nullptr;  // the control's widget
    unsigned id = 0;            // the control id given to Create
    unsigned code = 0;          // kNotifyCaretMoved, or 0 in a colour query
};

// The control's colour set, in this order.
struct HexColors {
    COLORREF hexText;            // hex digits
    COLORREF charText;           // character column
    COLORREF selectedText;       // text of selected bytes
    COLORREF captionText;        // heading row and offset column
    COLORREF statusLabel;        // status-line labels
    COLORREF statusValue;        // status-line values
    COLORREF caretText;          // text under the caret
    COLORREF background;         // background
    COLORREF selectedBack;       // background of selected bytes
    COLORREF statusBack;         // status-line background
    COLORREF caretBack;          // background under the caret
    COLORREF caretSelectedBack;  // caret background inside a selection
};

// The default colour set: the palette's window colours with fixed captions,
// status values and caret.
HexColors defaultHexColors(const QPalette &palette);

struct HEXCREATE {
    HexColors colors{};
    QWidget *parent = nullptr;
    const QFont *font = nullptr;  // null: the system's fixed-width font
    QRect rect{0, 0, 900, 600};
    unsigned id = 0;
    std::uint32_t style = kStyleChild | kStyleVisible;
    std::uint32_t exStyle = 0;
    double scrollRatio = 1.0;       // rows, or share of the visible height
    bool ratioCountsLines = false;  // true: scrollRatio is a number of rows per wheel step
    bool statusLine = true;
    bool subclassExisting = false;  // not supported: Create fails when set
};

struct HEXBYTECOLOR;

// Colour callback: asked once for every byte that is painted. Write the two
// colours and answer true to paint the byte in them; answer false to keep
// the control's own colours. Called often: allocate nothing.
class IHexVirtColors {
  public:
    virtual bool QueryByteColors(HEXBYTECOLOR &color) = 0;

  protected:
    ~IHexVirtColors() = default;
};

// Marker type for a virtual-data source; the control shows only attached
// memory, so the field that holds one must stay null.
class IHexVirtData;

struct HEXBYTES {
    const std::byte *data = nullptr;  // kept, not copied: must outlive the control's use
    std::uint64_t size = 0;           // 0 leaves the control empty
    IHexVirtData *virtualData = nullptr;
    IHexVirtColors *colors = nullptr;    // may be null
    std::uint64_t cacheSize = 0x800000;  // accepted; attached memory needs no cache
    bool editable = false;               // accepted; the control is always read-only
    bool scrollTip = false;              // accepted; no tooltip is shown
};

struct HEXBYTECOLOR {
    HexNotifyHeader header;  // code 0
    std::uint64_t offset = 0;
    COLORREF back = 0;
    COLORREF text = 0;
};

// Where an offset lies against the visible area: -1 before/left, 0 visible,
// 1 after/right.
struct HEXVISIBILITY {
    std::int8_t vertical = -1;
    std::int8_t horizontal = -1;
};

class IHexCtrl {
  public:
    // Makes the control's window as a child of create.parent. False when the
    // record asks for something the control cannot do, or when called twice.
    virtual bool Create(const HEXCREATE &create) = 0;
    // Shows new bytes (kept by pointer). Ignored before Create.
    virtual void AttachData(const HEXBYTES &bytes) = 0;
    // The caret's offset; 0 without data.
    virtual std::uint64_t CaretOffset() const = 0;
    // Caret onto the byte (its first hex digit when firstDigit), repaint at
    // once when asked, then notify kNotifyCaretMoved. Does not scroll. Ignored
    // without data or when offset is at or past the end.
    virtual void PlaceCaret(std::uint64_t offset, bool firstDigit, bool repaint) = 0;
    // Without data both parts are -1.
    virtual HEXVISIBILITY OffsetVisibility(std::uint64_t offset) const = 0;
    // Puts the offset's row at the top (-1), centre (0) or bottom (1), as far
    // as the data allows, and brings its column into view. Ignored without
    // data or when offset is at or past the end.
    virtual void ScrollToOffset(std::uint64_t offset, int position) = 0;
    // Rebuilds the status line and repaints everything now.
    virtual void Repaint() = 0;
    // Destroys the control (its window included); the object is gone after
    // the call. Not to be called from inside one of the control's signals.
    virtual void DestroyControl() = 0;
    // The control's window; null before Create.
    virtual QWidget *Widget() = 0;

  protected:
    ~IHexCtrl() = default;
};

// A new control object without a window (see Create).
IHexCtrl *CreateHexCtrl();

}  // namespace hex
