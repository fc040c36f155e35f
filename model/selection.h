// The one selection of a document window: the selected item and the hex
// caret. Panes set it through the calls below and follow it through the
// signals; none of them calls another pane.
//
//   tree click, problems row, text search   -> set_item(id)
//   hex caret moved (click, keys)           -> set_caret(offset)
//   go to offset, byte search               -> go_to_offset(offset, marked)
//
// set_item emits caretPlaced (the hex pane puts its caret on the item's
// first byte) and itemChanged; set_caret looks for the innermost item of the
// top-level item that holds the byte and, when there is one, emits
// itemChanged; go_to_offset emits goToRequested (the hex pane moves its
// caret there and marks the bytes, and its caret report selects the item).
// itemChanged comes again when the same item is chosen again, so that every
// pane shows it afresh.
//
// A reload of the document clears the selection before the old dump goes.
#pragma once

#include <QObject>
#include <cstdint>

#include "model/dump_store.h"

namespace varnel {

class Document;

class Selection : public QObject {
    Q_OBJECT
  public:
    using NodeId = DumpStore::NodeId;
    static constexpr NodeId kNoItem = DumpStore::kNoNode;

    // Bytes marked in the hex pane (a byte search's hit); length 0: none.
    struct ByteRange {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };

    explicit Selection(const Document &document, QObject *parent = nullptr);

    const Document &document() const { return document_; }
    NodeId item() const { return item_; }
    std::uint64_t caret() const { return caret_; }
    ByteRange mark() const { return mark_; }

    // An item chosen: it becomes the selected item and the caret goes onto
    // its first byte. Ids outside the dump are ignored.
    void set_item(NodeId id);
    // The caret moved onto a byte: the innermost item of the first
    // top-level item that holds the byte (its low 32 bits) is selected; when
    // none does, the selection stays. A mark ends here.
    void set_caret(std::uint64_t offset);
    // Caret onto a byte, with `marked` bytes from it marked; the caret move
    // that follows selects the item there as set_caret does. Offsets past
    // the document's bytes are ignored.
    void go_to_offset(std::uint64_t offset, std::uint64_t marked = 0);
    // No item, caret at 0, no mark (emits itemChanged(kNoItem)).
    void clear();

  signals:
    void itemChanged(varnel::Selection::NodeId id);
    // The hex caret must go onto this byte (an item was chosen).
    void caretPlaced(std::uint64_t offset);
    // The hex caret must go onto this byte, brought into view, and the
    // bytes of mark() be marked.
    void goToRequested(std::uint64_t offset);
    // The hex caret moved onto this byte (a report of the hex pane), before
    // any itemChanged it causes. For displays of the position only.
    void caretMoved(std::uint64_t offset);

  private:
    // The innermost item holding the byte, in whichever top-level item.
    NodeId innermost_at(std::uint64_t offset) const;

    const Document &document_;
    NodeId item_ = kNoItem;
    std::uint64_t caret_ = 0;
    ByteRange mark_;
    // Inside set_item or go_to_offset: the caret report that the hex pane
    // sends back is expected.
    bool placing_ = false;
    bool going_ = false;
};

}  // namespace varnel
