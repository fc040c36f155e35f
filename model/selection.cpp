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
    const NodeId found = innermost_at(offset);
    if (found == kNoItem) return;
    item_ = found;
    emit itemChanged(found);
}

// Top-level items follow each other in offset order (items of one input,
// blocks of a file), so the one that holds the byte is the last that begins
// at or before it, or, for items reaching beyond their length, one before.
Selection::NodeId Selection::innermost_at(std::uint64_t offset) const {
    const DumpStore &store = document_.store();
    const std::size_t n = store.top_level_count();
    if (n == 0) return kNoItem;
    const std::uint32_t at = std::uint32_t(offset & 0xFFFFFFFFu);
    std::size_t lo = 0, hi = n;  // first top-level item that begins after the byte
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (std::uint32_t(store.record(store.top_level(mid)).offset) <= at)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (std::size_t k = lo; k-- > 0 && lo - k <= 2;) {
        const NodeId found = store.find_innermost(store.top_level(k), at);
        if (found != kNoItem) return found;
    }
    return lo == 0 ? store.find_innermost(store.top_level(0), at) : kNoItem;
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
