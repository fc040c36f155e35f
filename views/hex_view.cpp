#include "views/hex_view.h"

#include <QVBoxLayout>

#include "views/hex_widget.h"
#include "views/model/colour_rule.h"
#include "views/tree_view.h"

CAsn1HexView::CAsn1HexView(QWidget *parent) : QWidget(parent), ctrl_(hex::CreateHexCtrl()) {
    hex::HEXCREATE create;
    create.colors = hex::defaultHexColors(palette());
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
                        OnCaretMoved();
                },
                Qt::DirectConnection);
        }
    }
}

CAsn1HexView::~CAsn1HexView() {
    if (ctrl_) ctrl_->DestroyControl();
}

void CAsn1HexView::SetBytes(std::string &&bytes) {
    bytes_ = std::move(bytes);
    byte_source_.data = reinterpret_cast<std::byte *>(bytes_.data());
    byte_source_.size = bytes_.size();
    byte_source_.editable = false;
    byte_source_.colors = this;
    ctrl_->AttachData(byte_source_);
}

void CAsn1HexView::SetTreeLink(CAsn1TreeView *tree) {
    tree_ = tree;
}

bool CAsn1HexView::QueryByteColors(hex::HEXBYTECOLOR &color) {
    varnel::ByteColours colours;
    if (!varnel::query_byte_colours(selected_, color.offset, colours)) return false;
    color.back = colours.background;
    color.text = colours.text;
    return true;
}

void CAsn1HexView::OnCaretMoved() {
    if (!tree_) return;
    const std::uint64_t caret = ctrl_->CaretOffset();
    tree_->SelectItemAtOffset(tree_->first_top_level(), caret & 0xFFFFFFFFu);
    ctrl_->Repaint();
}
