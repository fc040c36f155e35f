#include "views/hex_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QtMath>
#include <algorithm>

#include "model/hex_text.h"
#include "views/hex_accessible.h"
#include "views/palette_colours.h"

namespace hex {

namespace {

bool allZero(const HexColors &c) {
    const COLORREF *p = &c.hexText;
    for (std::size_t i = 0; i < sizeof(HexColors) / sizeof(COLORREF); ++i)
        if (p[i] != 0) return false;
    return true;
}

QString hexNumber(std::uint64_t v) {
    return QStringLiteral("0x") + QString::number(qulonglong(v), 16).toUpper();
}

void putOnClipboard(const std::string &text) {
    QApplication::clipboard()->setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

}  // namespace

HexColors defaultHexColors(const QPalette &pal) {
    HexColors c{};
    c.hexText = toColorRef(pal.color(QPalette::Text));
    c.charText = toColorRef(pal.color(QPalette::Text));
    c.selectedText = toColorRef(pal.color(QPalette::HighlightedText));
    c.captionText = rgb(0, 0, 180);
    c.statusLabel = toColorRef(pal.color(QPalette::WindowText));
    c.statusValue = rgb(0, 0, 150);
    if (palette_colours::isDark(pal)) {  // the same blues, readable on dark ground
        c.captionText = toColorRef(
            palette_colours::readableOn(toQColor(c.captionText), pal.color(QPalette::Base)));
        c.statusValue = toColorRef(
            palette_colours::readableOn(toQColor(c.statusValue), pal.color(QPalette::Button)));
    }
    c.caretText = rgb(255, 255, 255);
    c.background = toColorRef(pal.color(QPalette::Base));
    c.selectedBack = toColorRef(pal.color(QPalette::Highlight));
    c.statusBack = toColorRef(pal.color(QPalette::Button));
    c.caretBack = rgb(0, 0, 255);
    c.caretSelectedBack = rgb(0, 0, 200);
    return c;
}

IHexCtrl *CreateHexCtrl() {
    return new HexWidget();
}

// The line under the rows; the widget paints it.
class HexStatusLine : public QWidget {
  public:
    explicit HexStatusLine(HexWidget *owner) : QWidget(owner), owner_(owner) {}

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        owner_->paintStatus(p, rect());
    }

  private:
    HexWidget *owner_;
};

HexWidget::HexWidget(QWidget *parent) : QAbstractScrollArea(parent) {
    HexAccessible::install();
    colors_ = defaultHexColors(palette());
    statusLine_ = new HexStatusLine(this);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &HexWidget::onBarValue);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &HexWidget::onBarAction);
    updateMetrics();
}

HexWidget::~HexWidget() = default;

// ---- IHexCtrl ------------------------------------------------------------

bool HexWidget::Create(const HEXCREATE &create) {
    if (created_ || create.subclassExisting) return false;
    if (!allZero(create.colors)) {
        colors_ = create.colors;
        ownColors_ = true;
    }
    id_ = create.id;
    scrollRatio_ = create.scrollRatio > 0 ? create.scrollRatio : 1.0;
    ratioCountsLines_ = create.ratioCountsLines;
    statusLineShown_ = create.statusLine;
    if (create.parent) setParent(create.parent);
    setFont(create.font ? *create.font : QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setGeometry(create.rect);
    created_ = true;
    updateMetrics();
    if (create.style & kStyleVisible) show();
    return true;
}

void HexWidget::AttachData(const HEXBYTES &bytes) {
    if (!created_) return;
    bool usable = bytes.data != nullptr && bytes.size != 0;
    data_ = usable ? bytes.data : nullptr;
    size_ = usable ? bytes.size : 0;
    colorSource_ = bytes.colors;
    caret_ = anchor_ = 0;
    firstDigit_ = true;
    selection_ = Range{};
    dragging_ = false;
    message_.clear();
    topRow_ = 0;
    layout_ = RowLayout(size_);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    updateStatus();
    viewport()->update();
}

std::uint64_t HexWidget::CaretOffset() const {
    return hasData() ? caret_ : 0;
}

void HexWidget::PlaceCaret(std::uint64_t offset, bool firstDigit, bool repaint) {
    if (!hasData() || offset >= size_) return;
    caret_ = anchor_ = offset;
    firstDigit_ = firstDigit;
    selection_ = Range{};
    if (repaint)
        Repaint();
    else {
        updateStatus();
        viewport()->update();
    }
    notifyCaretMoved();
}

HEXVISIBILITY HexWidget::OffsetVisibility(std::uint64_t offset) const {
    HEXVISIBILITY v;
    if (!hasData()) return v;
    std::uint64_t row = rowOf(offset);
    v.vertical = row < topRow_ ? -1 : row >= topRow_ + std::uint64_t(visibleRows()) ? 1 : 0;
    int byte = int(offset % kBytesPerRow);
    qreal left = columnX(layout_.hexColumn(byte));
    qreal right = left + 2 * charWidth_;
    qreal width = viewport()->width();
    v.horizontal = left < 0 ? -1 : right > width ? 1 : 0;
    return v;
}

void HexWidget::ScrollToOffset(std::uint64_t offset, int position) {
    if (!hasData() || offset >= size_) return;
    std::uint64_t row = rowOf(offset);
    std::uint64_t rows = std::uint64_t(visibleRows());
    std::uint64_t back = position < 0 ? 0 : position == 0 ? rows / 2 : rows - 1;
    setTopRow(row > back ? row - back : 0);
    showColumns(layout_.hexColumn(int(offset % kBytesPerRow)), 2);
}

void HexWidget::Repaint() {
    updateStatus();
    viewport()->repaint();
    statusLine_->repaint();
}

void HexWidget::DestroyControl() {
    delete this;
}

QWidget *HexWidget::Widget() {
    return created_ ? this : nullptr;
}

// ---- Ranges, search, go-to -----------------------------------------------

void HexWidget::setSelection(std::uint64_t offset, std::uint64_t length) {
    if (!hasData() || offset >= size_ || length == 0)
        selection_ = Range{};
    else
        selection_ = Range{offset, std::min(length, size_ - offset)};
    anchor_ = selection_.length ? selection_.offset : caret_;
    updateStatus();
    viewport()->update();
}

bool HexWidget::goToOffset(std::uint64_t offset) {
    if (!hasData() || offset >= size_) return false;
    caret_ = anchor_ = offset;
    firstDigit_ = true;
    selection_ = Range{};
    if (OffsetVisibility(offset).vertical != 0)
        ScrollToOffset(offset, 0);
    else
        ensureCaretVisible();
    message_.clear();
    updateStatus();
    viewport()->update();
    notifyCaretMoved();
    return true;
}

std::span<const std::byte> HexWidget::selectedBytes() const {
    if (!hasData() || selection_.length == 0) return {};
    return {data_ + selection_.offset, std::size_t(selection_.length)};
}

void HexWidget::copySelectionAsHex() {
    auto bytes = selectedBytes();
    if (bytes.empty()) return;
    if (bytes.size() > kMaxClipboardBytes) return showMessage(tr("选中的数据太大，无法复制"));
    putOnClipboard(formatHex(bytes));
}

void HexWidget::copySelectionAsText() {
    auto bytes = selectedBytes();
    if (bytes.empty()) return;
    if (bytes.size() > kMaxClipboardBytes) return showMessage(tr("选中的数据太大，无法复制"));
    putOnClipboard(formatText(bytes));
}

QMenu *HexWidget::createContextMenu(QWidget *parent) {
    auto *menu = new QMenu(parent);
    const auto selected = selectedBytes();
    const bool any = !selected.empty();
    // A selection over the clipboard limit: the entries say why they are off.
    const bool tooLarge = selected.size() > kMaxClipboardBytes;
    const QString why = tr("选中的数据超过 %1 MB，无法复制").arg(kMaxClipboardBytes >> 20);
    menu->setToolTipsVisible(true);
    QAction *a = menu->addAction(tr("复制为十六进制"), this, &HexWidget::copySelectionAsHex);
    a->setShortcut(QKeySequence::Copy);
    a->setEnabled(any && !tooLarge);
    if (tooLarge) a->setToolTip(why);
    a = menu->addAction(tr("复制为文本"), this, &HexWidget::copySelectionAsText);
    a->setEnabled(any && !tooLarge);
    if (tooLarge) a->setToolTip(why);
    menu->addSeparator();
    a = menu->addAction(tr("转到偏移..."), this, &HexWidget::goToRequested);
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    a->setEnabled(hasData());
    return menu;
}

// ---- Geometry and scrolling ----------------------------------------------

void HexWidget::updateMetrics() {
    QFontMetricsF fm(font());
    charWidth_ = fm.horizontalAdvance(QLatin1Char('0'));
    lineHeight_ = qCeil(fm.height()) + 1;
    ascent_ = qCeil(fm.ascent());
    padding_ = qRound(charWidth_ / 2);
    statusLine_->setVisible(created_ ? statusLineShown_ : true);
    layoutStatusLine();
    updateScrollBars();
    viewport()->update();
}

void HexWidget::layoutStatusLine() {
    int h = statusLine_->isVisibleTo(this) ? lineHeight_ + 4 : 0;
    setViewportMargins(0, 0, 0, h);
    QRect vp = viewport()->geometry();
    statusLine_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), h);
}

int HexWidget::visibleRows() const {
    return std::max(1, (viewport()->height() - lineHeight_) / lineHeight_);
}

std::uint64_t HexWidget::maxTopRow() const {
    std::uint64_t rows = rowCount(size_);
    std::uint64_t visible = std::uint64_t(visibleRows());
    return rows > visible ? rows - visible : 0;
}

qreal HexWidget::columnX(int column) const {
    return padding_ + column * charWidth_ - horizontalScrollBar()->value();
}

void HexWidget::updateScrollBars() {
    scrollMap_ = ScrollMap(maxTopRow());
    topRow_ = std::min(topRow_, scrollMap_.maxTop());
    QScrollBar *v = verticalScrollBar();
    syncingBar_ = true;
    v->setRange(0, scrollMap_.barMaximum());
    v->setPageStep(int(std::max<std::uint64_t>(1, visibleRows() / scrollMap_.rowsPerUnit())));
    v->setSingleStep(1);
    v->setValue(scrollMap_.toBar(topRow_));
    syncingBar_ = false;

    QScrollBar *h = horizontalScrollBar();
    int content = qCeil(2 * padding_ + layout_.totalColumns() * charWidth_);
    h->setRange(0, std::max(0, content - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(qCeil(charWidth_));
}

void HexWidget::setTopRow(std::uint64_t top) {
    top = std::min(top, maxTopRow());
    if (top == topRow_) return;
    topRow_ = top;
    syncingBar_ = true;
    verticalScrollBar()->setValue(scrollMap_.toBar(topRow_));
    syncingBar_ = false;
    viewport()->update();
}

void HexWidget::onBarValue(int value) {
    if (syncingBar_ || scrollMap_.toBar(topRow_) == value) return;
    topRow_ = scrollMap_.fromBar(value);
    viewport()->update();
}

// Steps of the bar move by rows, even when a bar unit stands for many rows.
void HexWidget::onBarAction(int action) {
    std::uint64_t step = 0;
    bool down = false;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            step = 1, down = true;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            step = 1;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            step = visibleRows(), down = true;
            break;
        case QAbstractSlider::SliderPageStepSub:
            step = visibleRows();
            break;
        default:
            return;
    }
    std::uint64_t top = down ? topRow_ + step : topRow_ > step ? topRow_ - step : 0;
    setTopRow(top);
    syncingBar_ = true;
    verticalScrollBar()->setSliderPosition(scrollMap_.toBar(topRow_));
    syncingBar_ = false;
}

void HexWidget::scrollContentsBy(int, int) {
    viewport()->update();
}

void HexWidget::ensureCaretVisible() {
    std::uint64_t row = rowOf(caret_);
    std::uint64_t rows = std::uint64_t(visibleRows());
    if (row < topRow_)
        setTopRow(row);
    else if (row >= topRow_ + rows)
        setTopRow(row - rows + 1);
    int byte = int(caret_ % kBytesPerRow);
    if (caretPane_ == Pane::Text)
        showColumns(layout_.textColumn(byte), 1);
    else
        showColumns(layout_.hexColumn(byte), 2);
}

// Scrolls horizontally, as little as needed, to show the columns.
void HexWidget::showColumns(int column, int count) {
    QScrollBar *h = horizontalScrollBar();
    qreal left = columnX(column);
    qreal right = left + count * charWidth_;
    if (left < 0)
        h->setValue(h->value() + qFloor(left - padding_));
    else if (right > viewport()->width())
        h->setValue(h->value() + qCeil(right - viewport()->width() + padding_));
}

// ---- Caret, notification, status -----------------------------------------

void HexWidget::moveCaret(std::uint64_t target, bool extend, bool firstDigit) {
    if (extend) {
        if (selection_.length == 0) anchor_ = caret_;
        caret_ = target;
        std::uint64_t lo = std::min(anchor_, caret_), hi = std::max(anchor_, caret_);
        selection_ = Range{lo, hi - lo + 1};
    } else {
        caret_ = anchor_ = target;
        selection_ = Range{};
    }
    firstDigit_ = firstDigit;
    message_.clear();
    ensureCaretVisible();
    updateStatus();
    viewport()->update();
    notifyCaretMoved();
}

void HexWidget::notifyCaretMoved() {
    HexAccessible::caretMoved(this);
    emit hexNotify(HexNotifyHeader{this, id_, kNotifyCaretMoved});
}

int HexWidget::byteAt(std::uint64_t offset) const {
    if (!data_ || offset >= size_) return -1;
    return int(std::to_integer<unsigned char>(data_[offset]));
}

void HexWidget::showMessage(const QString &text) {
    message_ = text;
    updateStatus();
}

void HexWidget::updateStatus() {
    statusLine_->update();
}

std::vector<HexWidget::StatusPart> HexWidget::statusParts() const {
    std::vector<StatusPart> parts;
    parts.push_back({tr("偏移: "), false});
    parts.push_back({hasData()
                         ? QStringLiteral("%1 (%2)").arg(hexNumber(caret_)).arg(qulonglong(caret_))
                         : QStringLiteral("-"),
                     true});
    parts.push_back({tr("  选中: "), false});
    parts.push_back({QString::number(qulonglong(selection_.length)), true});
    parts.push_back({tr("  大小: "), false});
    parts.push_back({QString::number(qulonglong(size_)), true});
    parts.push_back({QStringLiteral("  "), false});
    parts.push_back({QStringLiteral("RO"), true});
    if (!message_.isEmpty()) parts.push_back({QStringLiteral("  ") + message_, false});
    return parts;
}

QString HexWidget::statusText() const {
    QString s;
    for (const StatusPart &part : statusParts()) s += part.text;
    return s;
}

void HexWidget::paintStatus(QPainter &p, const QRect &r) {
    p.fillRect(r, toQColor(colors_.statusBack));
    p.setFont(font());
    qreal x = padding_;
    const qreal y = r.top() + 2 + ascent_;
    for (const StatusPart &part : statusParts()) {
        p.setPen(toQColor(part.value ? colors_.statusValue : colors_.statusLabel));
        p.drawText(QPointF(x, y), part.text);
        x += p.fontMetrics().horizontalAdvance(part.text);  // Chinese labels are wider
    }
}

// ---- Painting ------------------------------------------------------------

HexWidget::ByteColors HexWidget::colorsFor(std::uint64_t offset) {
    ByteColors c{toQColor(colors_.background), toQColor(colors_.hexText),
                 toQColor(colors_.charText)};
    if (colorSource_) {
        HEXBYTECOLOR q;
        q.header = HexNotifyHeader{this, id_, 0};
        q.offset = offset;
        q.back = toColorRef(c.back);
        q.text = toColorRef(c.hexText);
        if (colorSource_->QueryByteColors(q)) {
            c.back = toQColor(q.back);
            c.hexText = c.charText = toQColor(q.text);
        }
    }
    if (selection_.contains(offset)) {
        c.back = toQColor(colors_.selectedBack);
        c.hexText = c.charText = toQColor(colors_.selectedText);
    }
    return c;
}

void HexWidget::paintEvent(QPaintEvent *) {
    QPainter p(viewport());
    p.setFont(font());
    p.fillRect(viewport()->rect(), toQColor(colors_.background));
    qreal x0 = columnX(0);
    if (hasData()) {
        // Only the rows on screen are read, coloured and drawn.
        std::uint64_t rows = rowCount(size_);
        int height = viewport()->height();
        for (int i = 0; lineHeight_ * (i + 1) < height; ++i) {
            std::uint64_t row = topRow_ + std::uint64_t(i);
            if (row >= rows) break;
            paintRow(p, row, x0, lineHeight_ * (i + 1));
        }
    }
    paintHeading(p, x0);
}

void HexWidget::paintHeading(QPainter &p, qreal x0) {
    p.fillRect(QRectF(0, 0, viewport()->width(), lineHeight_), toQColor(colors_.background));
    p.setPen(toQColor(colors_.captionText));
    qreal y = 1 + ascent_;
    p.drawText(QPointF(x0, y), tr("偏移"));
    QString hexHead, textHead;
    for (int b = 0; b < kBytesPerRow; ++b) {
        hexHead += QString::asprintf(b == 8 ? "  %02X" : b ? " %02X" : "%02X", b);
        textHead += QLatin1Char(kHexDigits[b]);
    }
    p.drawText(QPointF(x0 + layout_.hexStart() * charWidth_, y), hexHead);
    p.drawText(QPointF(x0 + layout_.textStart() * charWidth_, y), textHead);
    p.setPen(toQColor(colors_.statusBack));
    p.drawLine(QPointF(0, lineHeight_ - 0.5), QPointF(viewport()->width(), lineHeight_ - 0.5));
}

void HexWidget::paintRow(QPainter &p, std::uint64_t row, qreal x0, qreal y) {
    const std::uint64_t first = row * kBytesPerRow;
    const int count = int(std::min<std::uint64_t>(kBytesPerRow, size_ - first));
    const qreal cw = charWidth_;
    const qreal baseline = y + 1 + ascent_;

    p.setPen(toQColor(colors_.captionText));
    p.drawText(QPointF(x0, baseline),
               QString::number(qulonglong(first), 16)
                   .toUpper()
                   .rightJustified(layout_.offsetDigits(), QLatin1Char('0')));

    ByteColors colors[kBytesPerRow];
    QString hexText(layout_.hexEnd() - layout_.hexStart(), QLatin1Char(' '));
    QString charText(count, QLatin1Char(' '));
    for (int b = 0; b < count; ++b) {
        colors[b] = colorsFor(first + b);
        auto v = static_cast<unsigned char>(data_[first + b]);
        int at = layout_.hexColumn(b) - layout_.hexStart();
        hexText[at] = QLatin1Char(kHexDigits[v >> 4]);
        hexText[at + 1] = QLatin1Char(kHexDigits[v & 0xF]);
        charText[b] = QLatin1Char(displayChar(data_[first + b]));
    }

    // Backgrounds in runs of one colour; a run of hex cells covers the
    // blanks between them so that a range reads as one band.
    const QColor plain = toQColor(colors_.background);
    for (int b = 0; b < count;) {
        int e = b;
        while (e + 1 < count && colors[e + 1].back == colors[b].back) ++e;
        if (colors[b].back != plain) {
            qreal hx = x0 + layout_.hexColumn(b) * cw;
            qreal hw = (layout_.hexColumn(e) + 2 - layout_.hexColumn(b)) * cw;
            p.fillRect(QRectF(hx, y, hw, lineHeight_), colors[b].back);
            p.fillRect(QRectF(x0 + layout_.textColumn(b) * cw, y, (e - b + 1) * cw, lineHeight_),
                       colors[b].back);
        }
        b = e + 1;
    }

    // The caret: with the focus, filled in the pane it is in and framed in
    // the other; without, framed in both so that the byte's colours show.
    if (rowOf(caret_) == row) {
        const int cb = int(caret_ % kBytesPerRow);
        const QRectF hexCell(x0 + layout_.hexColumn(cb) * cw, y, 2 * cw, lineHeight_);
        const QRectF charCell(x0 + layout_.textColumn(cb) * cw, y, cw, lineHeight_);
        const QColor back =
            toQColor(selection_.contains(caret_) ? colors_.caretSelectedBack : colors_.caretBack);
        const QColor text = toQColor(colors_.caretText);
        const bool inText = caretPane_ == Pane::Text;
        const bool solid = hasFocus();
        if (solid) {
            p.fillRect(inText ? charCell : hexCell, back);
            (inText ? colors[cb].charText : colors[cb].hexText) = text;
        }
        p.setPen(back);
        if (!solid || inText) p.drawRect(hexCell.adjusted(0.5, 0.5, -0.5, -0.5));
        if (!solid || !inText) p.drawRect(charCell.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    // Text in runs of one colour.
    for (int b = 0; b < count;) {
        int e = b;
        while (e + 1 < count && colors[e + 1].hexText == colors[b].hexText) ++e;
        int from = layout_.hexColumn(b) - layout_.hexStart();
        int to = layout_.hexColumn(e) + 2 - layout_.hexStart();
        p.setPen(colors[b].hexText);
        p.drawText(QPointF(x0 + layout_.hexColumn(b) * cw, baseline), hexText.mid(from, to - from));
        b = e + 1;
    }
    for (int b = 0; b < count;) {
        int e = b;
        while (e + 1 < count && colors[e + 1].charText == colors[b].charText) ++e;
        p.setPen(colors[b].charText);
        p.drawText(QPointF(x0 + layout_.textColumn(b) * cw, baseline), charText.mid(b, e - b + 1));
        b = e + 1;
    }
}

QRectF HexWidget::byteRect(std::uint64_t offset, Pane pane) const {
    if (!hasData() || offset >= size_ || (pane != Pane::Hex && pane != Pane::Text)) return {};
    std::uint64_t row = rowOf(offset);
    if (row < topRow_) return {};
    std::uint64_t index = row - topRow_;
    if (index > std::uint64_t(viewport()->height() / lineHeight_)) return {};
    qreal y = lineHeight_ * (qreal(index) + 1);
    if (y >= viewport()->height()) return {};
    int byte = int(offset % kBytesPerRow);
    if (pane == Pane::Hex)
        return QRectF(columnX(layout_.hexColumn(byte)), y, 2 * charWidth_, lineHeight_);
    return QRectF(columnX(layout_.textColumn(byte)), y, charWidth_, lineHeight_);
}

// ---- Events --------------------------------------------------------------

void HexWidget::resizeEvent(QResizeEvent *e) {
    QAbstractScrollArea::resizeEvent(e);
    layoutStatusLine();
    updateScrollBars();
}

void HexWidget::changeEvent(QEvent *e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) updateMetrics();
    if (e->type() == QEvent::PaletteChange && !ownColors_) {
        colors_ = defaultHexColors(palette());
        viewport()->update();
    }
}

// Keys the widget handles itself win over shortcuts of the windows around it.
bool HexWidget::event(QEvent *e) {
    if (e->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (isCommandKey(k)) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

bool HexWidget::isCommandKey(QKeyEvent *e) const {
    if (e->matches(QKeySequence::Copy)) return true;
    if (e->key() == Qt::Key_G && (e->modifiers() & Qt::ControlModifier)) return true;
    switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return false;
    }
}

void HexWidget::keyPressEvent(QKeyEvent *e) {
    if (e->matches(QKeySequence::Copy)) return copySelectionAsHex();
    if (e->key() == Qt::Key_G && (e->modifiers() & Qt::ControlModifier)) {
        if (hasData()) emit goToRequested();
        return;
    }
    if (!hasData()) return QAbstractScrollArea::keyPressEvent(e);

    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const std::uint64_t last = size_ - 1;
    const std::uint64_t rowStart = caret_ - caret_ % kBytesPerRow;
    const std::uint64_t page = std::uint64_t(visibleRows()) * kBytesPerRow;
    std::uint64_t target = caret_;
    switch (e->key()) {
        case Qt::Key_Left:
            target = caret_ > 0 ? caret_ - 1 : 0;
            break;
        case Qt::Key_Right:
            target = std::min(caret_ + 1, last);
            break;
        case Qt::Key_Up:
            target = caret_ >= kBytesPerRow ? caret_ - kBytesPerRow : caret_;
            break;
        case Qt::Key_Down:
            // Into a shorter last row: onto its last byte.
            if (rowOf(caret_) < rowOf(last)) target = std::min(caret_ + kBytesPerRow, last);
            break;
        case Qt::Key_PageUp:
            target = caret_ >= page ? caret_ - page : caret_ % kBytesPerRow;
            setTopRow(topRow_ > std::uint64_t(visibleRows()) ? topRow_ - visibleRows() : 0);
            break;
        case Qt::Key_PageDown:
            if (last - caret_ >= page)
                target = caret_ + page;
            else if (rowOf(caret_) < rowOf(last))
                target = std::min(rowOf(last) * kBytesPerRow + caret_ % kBytesPerRow, last);
            setTopRow(topRow_ + visibleRows());
            break;
        case Qt::Key_Home:
            target = ctrl ? 0 : rowStart;
            break;
        case Qt::Key_End:
            target = ctrl ? last : std::min(rowStart + kBytesPerRow - 1, last);
            break;
        default:
            return QAbstractScrollArea::keyPressEvent(e);
    }
    if (target != caret_ || (!shift && selection_.length != 0)) moveCaret(target, shift);
}

HexWidget::Hit HexWidget::hitTest(QPointF pos) const {
    Hit hit;
    if (!hasData()) return hit;
    int column = qFloor((pos.x() + horizontalScrollBar()->value() - padding_) / charWidth_);
    ColumnHit c = layout_.hit(column);
    std::uint64_t row;
    if (pos.y() < lineHeight_) {
        row = topRow_ > 0 ? topRow_ - 1 : 0;
        c.exact = false;
    } else {
        row = topRow_ + std::uint64_t((pos.y() - lineHeight_) / lineHeight_);
    }
    std::uint64_t offset = std::min<std::uint64_t>(row, rowOf(size_ - 1)) * kBytesPerRow + c.byte;
    if (row > rowOf(size_ - 1) || offset >= size_) c.exact = false;
    hit.offset = std::min(offset, size_ - 1);
    hit.pane = c.pane;
    hit.nibble = c.nibble;
    hit.exact = c.exact;
    return hit;
}

void HexWidget::mousePressEvent(QMouseEvent *e) {
    setFocus(Qt::MouseFocusReason);
    Hit hit = hitTest(e->position());
    if (!hit.exact || (hit.pane != Pane::Hex && hit.pane != Pane::Text)) return;
    if (e->button() == Qt::RightButton) {
        // A right click inside the selection keeps it for the menu.
        if (selection_.contains(hit.offset)) return;
    } else if (e->button() != Qt::LeftButton) {
        return;
    }
    caretPane_ = hit.pane;
    bool extend = e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier);
    moveCaret(hit.offset, extend, hit.pane != Pane::Hex || hit.nibble == 0);
    dragging_ = e->button() == Qt::LeftButton;
}

void HexWidget::mouseMoveEvent(QMouseEvent *e) {
    if (!dragging_ || !hasData()) return;
    // Past the top or bottom edge the view follows by a row per move.
    if (e->position().y() < lineHeight_ && topRow_ > 0)
        setTopRow(topRow_ - 1);
    else if (e->position().y() > viewport()->height())
        setTopRow(topRow_ + 1);
    Hit hit = hitTest(e->position());
    if (hit.offset != caret_) moveCaret(hit.offset, true);
}

void HexWidget::focusInEvent(QFocusEvent *e) {
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
}

void HexWidget::focusOutEvent(QFocusEvent *e) {
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}

void HexWidget::mouseReleaseEvent(QMouseEvent *) {
    dragging_ = false;
}

void HexWidget::mouseDoubleClickEvent(QMouseEvent *e) {
    mousePressEvent(e);
}

void HexWidget::wheelEvent(QWheelEvent *e) {
    if (!hasData() || e->angleDelta().y() == 0 || (e->modifiers() & Qt::ShiftModifier))
        return QAbstractScrollArea::wheelEvent(e);
    wheelRemainder_ += e->angleDelta().y();
    int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    double perNotch = ratioCountsLines_ ? scrollRatio_ : scrollRatio_ * visibleRows();
    auto rows = std::uint64_t(std::max(1.0, std::round(perNotch)) * std::abs(notches));
    if (notches > 0)
        setTopRow(topRow_ > rows ? topRow_ - rows : 0);
    else if (notches < 0)
        setTopRow(topRow_ + rows);
    e->accept();
}

void HexWidget::contextMenuEvent(QContextMenuEvent *e) {
    QMenu *menu = createContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

}  // namespace hex
