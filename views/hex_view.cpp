#include "views/hex_view.h"

#include <QVBoxLayout>

#include "model/colour_rule.h"
#include "model/document.h"
#include "model/selection.h"
#include "views/hex_widget.h"
#include "views/palette_colours.h"
#include "views/pane_fonts.h"

CAsn1HexView::CAsn1HexView(const varnel::Document &document, varnel::Selection &selection,
                           QWidget *parent)
    : QWidget(parent), document_(document), selection_(selection), ctrl_(hex::CreateHexCtrl()) {
    hex::HEXCREATE create;
    const QFont font = pane_fonts::fixedFont(pane_fonts::pixelsForPoints(kNormalPoints));
    create.font = &font;
    create.parent = this;
    create.rect = QRect(0, 0, 900, 600);
    create.id = kControlId;
    create.scrollRatio = 1.0;
    create.ratioCountsLines = false;
    create.statusLine = true;
    ctrl_->Create(create);  // without a window the pane stays empty

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget *w = ctrl_->Widget()) {
        w->setObjectName(QStringLiteral("hex_control"));
        layout->addWidget(w);
        if (auto *widget = qobject_cast<hex::HexWidget *>(w)) {
            // Direct: the caret's new item is selected before PlaceCaret returns.
            connect(
                widget, &hex::HexWidget::hexNotify, this,
                [this](const hex::HexNotifyHeader &header) {
                    if (header.code == hex::kNotifyCaretMoved && header.id == kControlId)
                        onCaretMoved();
                },
                Qt::DirectConnection);
            connect(widget, &hex::HexWidget::goToRequested, this, &CAsn1HexView::goToWanted);
            connect(&selection_, &varnel::Selection::goToRequested, widget,
                    [this, widget](std::uint64_t offset) {
                        widget->goToOffset(offset);
                        const auto mark = selection_.mark();
                        if (mark.length != 0) widget->setSelection(mark.offset, mark.length);
                    });
        }
    }
    connect(&document_, &varnel::Document::aboutToReload, this, [this] { attachBytes(false); });
    connect(&document_, &varnel::Document::reloaded, this,
            [this] { attachBytes(document_.outcome().shown()); });
    connect(&selection_, &varnel::Selection::itemChanged, this, &CAsn1HexView::onItemChanged);
    connect(&selection_, &varnel::Selection::caretPlaced, this,
            [this](std::uint64_t offset) { ctrl_->PlaceCaret(offset, true, false); });
    attachBytes(document_.outcome().shown());
}

CAsn1HexView::~CAsn1HexView() {
    if (ctrl_) ctrl_->DestroyControl();
}

void CAsn1HexView::attachBytes(bool show) {
    const std::string_view bytes = show ? document_.bytes() : std::string_view();
    selected_.reset();
    byteSource_.data = reinterpret_cast<const std::byte *>(bytes.data());
    byteSource_.size = bytes.size();
    byteSource_.editable = false;
    byteSource_.colors = this;
    ctrl_->AttachData(byteSource_);
}

void CAsn1HexView::setZoom(int step) {
    if (QWidget *w = ctrl_->Widget())
        w->setFont(pane_fonts::fixedFont(
            pane_fonts::zoomedPixels(pane_fonts::pixelsForPoints(kNormalPoints), step)));
}

bool CAsn1HexView::QueryByteColors(hex::HEXBYTECOLOR &color) {
    varnel::ByteColours colours;
    if (!varnel::query_byte_colours(selected_ ? &*selected_ : nullptr, color.offset, colours))
        return false;
    color.back = colours.background;
    color.text = colours.text;
    const QPalette &pal = ctrl_->Widget() ? ctrl_->Widget()->palette() : palette();
    if (palette_colours::isDark(pal)) {
        // Darker shades of the same hues under the palette's light text.
        const QColor text = pal.color(QPalette::Text);
        color.back =
            hex::toColorRef(palette_colours::backgroundFor(hex::toQColor(color.back), text));
        color.text = hex::toColorRef(text);
    }
    return true;
}

void CAsn1HexView::onItemChanged(varnel::DumpStore::NodeId id) {
    const varnel::DumpStore &store = document_.store();
    if (id == varnel::Selection::kNoItem || id >= store.size()) {
        selected_.reset();
        return;
    }
    selected_ = store.record(id);
    // The item's first row comes into view (at the top) when it is not.
    const auto offset = std::uint64_t(std::uint32_t(selected_->offset));
    const hex::HEXVISIBILITY visibility = ctrl_->OffsetVisibility(offset);
    if (visibility.vertical != 0 || visibility.horizontal != 0) ctrl_->ScrollToOffset(offset, -1);
    if (!inCaretReport_) ctrl_->Repaint();
}

void CAsn1HexView::onCaretMoved() {
    const bool was = inCaretReport_;
    inCaretReport_ = true;
    selection_.set_caret(ctrl_->CaretOffset());
    inCaretReport_ = was;
    ctrl_->Repaint();
}
