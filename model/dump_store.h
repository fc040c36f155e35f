// Compact in-memory form of an engine dump: one record per item, labels and
// continuation lines kept in a single text buffer, and the tree that the
// record levels describe. No windows, no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/pod_array.h"

namespace varnel {

// Where one item lies in the shown bytes. Its bytes are the half-open range
// [offset, offset + header_length + content_length), compared as unsigned
// 32-bit numbers with the end being the 32-bit sum.
struct ItemRecord {
    std::int32_t level = 0;
    std::int32_t offset = 0;
    std::int32_t header_length = 0;
    std::int32_t content_length = 0;

    bool operator==(const ItemRecord &) const = default;
};

// True when the byte at `offset` belongs to the item (see ItemRecord).
bool record_contains(const ItemRecord &r, std::uint64_t offset);

class DumpGrafts;

class DumpStore {
  public:
    using NodeId = std::uint32_t;
    static constexpr NodeId kNoNode = 0xFFFFFFFFu;

    DumpStore();
    ~DumpStore();
    DumpStore(DumpStore &&) noexcept;
    DumpStore &operator=(DumpStore &&) noexcept;

    // Longest piece the reader takes at once (a line feed ends it earlier).
    static constexpr std::size_t kPieceSize = 511;

    // Replaces the contents with the dump in the file. False (and an empty
    // store) when the file cannot be read.
    bool load_file(const std::string &path);
    // Replaces the contents with the dump text given.
    void load_text(std::string_view dump);
    void clear();

    // Number of items; node ids are 0 .. size()-1: the dump's in dump
    // order, then the grafted ones (see graft()).
    std::size_t size() const { return nodes_.size() + grafted_; }
    bool empty() const { return nodes_.empty(); }

    const ItemRecord &record(NodeId id) const {
        return id < nodes_.size() ? nodes_[id].record : grafted_record(id);
    }
    // The record line's text after the colon (raw dump bytes, no line end).
    std::string_view label(NodeId id) const;
    // Continuation lines: raw dump bytes, each with its line end as read.
    std::size_t line_count(NodeId id) const;
    std::string_view line(NodeId id, std::size_t k) const;
    std::vector<std::string_view> lines(NodeId id) const;

    // Tree navigation. Children are in dump order.
    NodeId parent(NodeId id) const {
        return id < nodes_.size() ? nodes_[id].parent : grafted_parent(id);
    }
    std::size_t child_count(NodeId id) const;
    NodeId child(NodeId id, std::size_t k) const;
    NodeId first_child(NodeId id) const;
    NodeId next_sibling(NodeId id) const;
    // Index of the node among its parent's children (or the top level).
    std::size_t row(NodeId id) const;
    std::size_t top_level_count() const;
    NodeId top_level(std::size_t k) const;

    // Diagnostics among the node's continuation lines.
    bool has_error(NodeId id) const;
    bool has_warning(NodeId id) const;
    std::size_t total_errors() const { return total_errors_; }
    std::size_t total_warnings() const { return total_warnings_; }

    // The innermost item of root's subtree whose range holds the offset:
    // children are tried before their parent, in order, so the first match
    // of a depth-first walk wins. kNoNode when none holds it.
    NodeId find_innermost(NodeId root, std::uint64_t offset) const;

    // Bytes held by the store (text and tables), for measurements.
    std::size_t memory_used() const;

    // Items dumped later from the content of `wrapper` (an item without
    // children), shown as its children: `dump` is their dump, whose offsets
    // are moved by `offset_shift` to the document's bytes and whose levels
    // are placed below the wrapper's. They get the ids from size() on; the
    // dump's own items, their ids and the error and warning totals stay as
    // they are. Returns how many items were added (0 for a dump without
    // items, or a wrapper already tried); either way the wrapper counts as
    // tried from now on.
    std::size_t graft(NodeId wrapper, std::string_view dump, std::uint32_t offset_shift);
    // The wrapper was found to hold nothing worth grafting.
    void mark_tried(NodeId wrapper);
    // graft() or mark_tried() was called for the item.
    bool tried(NodeId wrapper) const;
    // Items of the dump itself, the grafted ones left out.
    std::size_t dump_size() const { return nodes_.size(); }

  private:
    friend class DumpGrafts;
    const ItemRecord &grafted_record(NodeId id) const;
    NodeId grafted_parent(NodeId id) const;
    // find_innermost() over the dump's own items.
    NodeId find_in_dump(NodeId root, std::uint64_t offset) const;

    // 32 bytes per item.
    struct Node {
        ItemRecord record;
        std::uint32_t label;       // start of the label in text_, which ends it with a line feed
        std::uint32_t first_line;  // into lines_; a node's lines end where the next node's begin
        NodeId parent;
        std::uint32_t child_begin;  // into children_; ends at the next node's child_begin
    };
    // Union of the ranges in a subtree where it differs from the node's own
    // range (indefinite lengths, items reaching outside their container).
    struct Span {
        NodeId id;
        std::uint32_t begin, end;
    };

    class Builder;
    friend class DumpComposer;
    void finish();
    std::size_t line_end(NodeId id) const;
    std::size_t child_end(NodeId id) const;
    Span span(NodeId id) const;
    // The children of a node, or the top level for kNoNode.
    const NodeId *children_of(NodeId id, std::size_t &count) const;

    // Labels and continuation lines as read, without the record lines'
    // numbers: a label is followed by a line feed, a line is a piece of the
    // dump as read (up to a line feed or kPieceSize bytes).
    PodArray<char> text_;
    PodArray<Node> nodes_;
    PodArray<std::uint8_t> flags_;
    PodArray<std::uint32_t> lines_;  // start of each continuation line in text_
    std::vector<NodeId> children_;   // children of each node, grouped by parent
    std::vector<NodeId> top_;        // top-level nodes
    std::vector<Span> spans_;        // by id, for the nodes flagged as having one
    std::size_t total_errors_ = 0;
    std::size_t total_warnings_ = 0;
    std::unique_ptr<DumpGrafts> grafts_;  // made by the first graft
    std::size_t grafted_ = 0;             // grafts_->size()
};

// Builds one store from several dumps, one after the other: each dump's
// offsets are moved by `offset_shift` (32-bit arithmetic, as records are
// compared) and its levels by `level_shift`, so that dumps of separate
// ranges become one tree over the bytes they were made from. Lines that are
// not record lines belong to the node before them, as in one dump.
//
//   DumpComposer c(store);                 // the store is emptied
//   c.add_text("^0 0 0 40 : BLOCK\n", 0, 0);
//   c.add_file(dump_path, 0, 1);           // under BLOCK
//   c.finish();                            // the tree is made; the store is ready
class DumpComposer {
  public:
    explicit DumpComposer(DumpStore &store);
    ~DumpComposer();
    DumpComposer(const DumpComposer &) = delete;
    DumpComposer &operator=(const DumpComposer &) = delete;

    // False when the file cannot be read (whole).
    bool add_file(const std::string &path, std::uint32_t offset_shift, std::int32_t level_shift);
    void add_text(std::string_view dump, std::uint32_t offset_shift, std::int32_t level_shift);
    // Nodes added so far.
    std::size_t size() const;
    void finish();

  private:
    DumpStore &store_;
    DumpStore::Builder *builder_;
    bool finished_ = false;
};

}  // namespace varnel
