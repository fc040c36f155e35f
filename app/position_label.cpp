#include "app/position_label.h"

#include <QEvent>

#include "app/child_frame.h"

PositionLabel::PositionLabel(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("position_label"));
}

void PositionLabel::follow(CChildFrame *child) {
    if (child == child_) return refresh();
    disconnect(placed_);
    disconnect(moved_);
    disconnect(item_);
    child_ = child;
    if (child) {
        placed_ = connect(&child->selection(), &varnel::Selection::caretPlaced, this,
                          &PositionLabel::refresh);
        moved_ = connect(&child->selection(), &varnel::Selection::caretMoved, this,
                         &PositionLabel::refresh);
        item_ = connect(&child->selection(), &varnel::Selection::itemChanged, this,
                        &PositionLabel::refresh);
    }
    refresh();
}

void PositionLabel::refresh() {
    if (!child_ || !child_->outcome().shown()) return clear();
    const std::uint64_t caret = child_->selection().caret();
    QString text = tr("偏移 %1 (0x%2)").arg(caret).arg(QString::number(caret, 16).toUpper());
    const auto item = child_->selection().item();
    const varnel::DumpStore &store = child_->document().store();
    if (item != varnel::Selection::kNoItem && item < store.size()) {
        const varnel::ItemRecord r = store.record(item);
        const std::uint64_t begin = std::uint32_t(r.offset);
        const std::uint64_t length =
            std::uint64_t(std::uint32_t(r.header_length)) + std::uint32_t(r.content_length);
        text += QStringLiteral("  ") +
                tr("项 %1-%2（%3 字节）").arg(begin).arg(begin + length).arg(length);
    }
    setText(text);
}

void PositionLabel::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    QLabel::changeEvent(event);
}
