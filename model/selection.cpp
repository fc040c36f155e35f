#include "model/selection.h"

#include <algorithm>

#include "model/document.h"

namespace varnel {

Selection::Selection(const Document &document, QObject *parent)
    : QObject(parent), document_(document) {
    connect(&document, &Document::aboutToReload, this, &Selection::clear);
}

void Selection::set_item(NodeId id) {
    const DumpStore &store = document_.store();
    if (id == kNoItem || id >= store.size()) return;
    item_ = id;
    caret_ = std::uint32_t(store.record(id).offset);
    mark_ = {};
    // The hex pane's caret report comes back inside this emit; the item
    // chosen stays selected (for an item of the first top-level item it is
    // the innermost at its first byte anyway).
    const bool was = placing_;
    placing_ = true;
    emit caretPlaced(caret_);
    placing_ = was;
    emit itemChanged(id);
}

void Selection::set_caret(std::uint64_t offset) {
    if (placing_) return;  // the report of our own caretPlaced
    caret_ = offset;
    if (!going_) mark_ = {};
    emit caretMoved(offset);
    const NodeId root = document_.first_top_level();
    if (root == kNoItem) return;
    const NodeId found = document_.store().find_innermost(root, offset & 0xFFFFFFFFu);
    if (found == kNoItem) return;
    item_ = found;
    emit itemChanged(found);
}

void Selection::go_to_offset(std::uint64_t offset, std::uint64_t marked) {
    const std::uint64_t size = document_.bytes().size();
    if (offset >= size) return;
    mark_ = {offset, std::min(marked, size - offset)};
    caret_ = offset;
    const bool was = going_;
    going_ = true;
    emit goToRequested(offset);
    going_ = was;
}

void Selection::clear() {
    item_ = kNoItem;
    caret_ = 0;
    mark_ = {};
    emit itemChanged(kNoItem);
}

}  // namespace varnel
