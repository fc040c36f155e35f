// Compact form of an engine dump: one small record per item and the tree
// that the record levels describe. The dump text itself stays where it is:
// a dump file is mapped and left on the system's side (its pages are read
// when an item's label or lines are asked for), text given in memory is
// kept as given. No windows, no Qt.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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
class LoadPreview;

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

    ItemRecord record(NodeId id) const;
    // The record line's text after the colon (raw dump bytes, no line end).
    // Views into the dump text stay valid as long as the store's contents.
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

    // True when depth-first order is id order (every item's parent lies on
    // the path to the item before it), as in every dump whose levels do not
    // jump about: a subtree is then a run of ids.
    bool in_id_order() const { return in_id_order_; }

    // Diagnostics among the node's continuation lines.
    bool has_error(NodeId id) const;
    bool has_warning(NodeId id) const;
    std::size_t total_errors() const { return total_errors_; }
    std::size_t total_warnings() const { return total_warnings_; }

    // The innermost item of root's subtree whose range holds the offset:
    // children are tried before their parent, in order, so the first match
    // of a depth-first walk wins. kNoNode when none holds it.
    NodeId find_innermost(NodeId root, std::uint64_t offset) const;

    // Bytes held by the store in the process's own memory (tables and text
    // kept in memory; not the mapped dump files), for measurements.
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
    ItemRecord grafted_record(NodeId id) const;
    NodeId grafted_parent(NodeId id) const;
    // find_innermost() over the dump's own items.
    NodeId find_in_dump(NodeId root, std::uint64_t offset) const;

    // 20 bytes per item; the level and the header length are kept apart in
    // a byte each.
    struct Node {
        std::int32_t offset;
        std::int32_t content_length;
        std::uint32_t text;  // where the record line begins in the dump text
        NodeId parent;
        // In id order: the id after the node's last descendant. Otherwise:
        // where its children begin in children_ (they end where the next
        // node's begin).
        std::uint32_t link;
    };
    // The children of a node with many of them, listed in children_ (in id
    // order only; smaller families are walked from child to sibling).
    struct Family {
        NodeId id;
        std::uint32_t begin, count;
    };
    // A stretch of the dump text: positions [begin, begin + size) of the
    // text as the store reads it, one stretch after the other.
    struct Segment {
        std::uint64_t begin;
        std::size_t size;
        const char *data;
        std::shared_ptr<const void> owner;  // keeps `data` alive
    };
    // An item whose level or header length does not fit in its byte.
    struct Wide {
        NodeId id;
        std::int32_t value;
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
    std::size_t child_end(NodeId id) const;
    // The tree's tables for a dump in id order (false, with nothing made,
    // when it is not), and for any dump.
    bool link_subtree_ends();
    void group_children();
    // In id order: the first child, the next sibling, the listed family.
    NodeId first_in_order(NodeId id) const {
        const NodeId c = id + 1;
        return c < nodes_.size() && nodes_[c].parent == id ? c : kNoNode;
    }
    NodeId next_in_order(NodeId c) const {
        const NodeId e = nodes_[c].link;
        return e < nodes_.size() && nodes_[e].parent == nodes_[c].parent ? e : kNoNode;
    }
    const Family *family(NodeId id) const;
    // Calls f(child) for each child of one of the dump's own items, in order.
    template <class F>
    void each_child(NodeId id, F &&f) const;
    std::int32_t level(NodeId id) const;
    std::int32_t header_length(NodeId id) const;
    // The item's own range as a half-open interval; begin == end when empty.
    std::pair<std::uint32_t, std::uint32_t> own_range(NodeId id) const;
    // The item's stretch of dump text: its record line, its lines and
    // pieces that were passed over, up to the next item's record line.
    std::uint64_t text_end(NodeId id) const;
    const Segment &segment_at(std::uint64_t pos) const;
    Span span(NodeId id) const;
    // The children of a node, or the top level for kNoNode; nullptr for a
    // family that is walked instead (first_in_order, next_in_order).
    const NodeId *children_of(NodeId id, std::size_t &count) const;

    // The dump text, in the order it was read; an item's lines are the
    // pieces (up to a line feed or kPieceSize bytes) after its record line.
    std::vector<Segment> segments_;
    std::uint64_t text_size_ = 0;     // end of the last piece taken
    std::size_t in_memory_text_ = 0;  // bytes of the segments not mapped
    std::uint64_t generation_ = 0;    // changes with the contents, for readers' caches
    PodArray<Node> nodes_;
    PodArray<std::uint8_t> flags_;
    PodArray<std::uint8_t> levels_;   // level, or kWide: in wide_levels_
    std::vector<Wide> wide_levels_;   // by id
    PodArray<std::uint8_t> headers_;  // header length, or kWide: in wide_headers_
    std::vector<Wide> wide_headers_;  // by id
    std::vector<NodeId> children_;    // children grouped by parent (in id order: of families_)
    std::vector<Family> families_;    // by id
    std::vector<NodeId> top_;         // top-level nodes
    std::vector<Span> spans_;         // by id, for the nodes flagged as having one
    bool in_id_order_ = true;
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
    // The same for a file another thread is writing now: it is read as it
    // grows, until `writer_done` is set (after the writer's last write) and
    // its end is reached. False when it cannot be read, or when `abandon`
    // is set first (the store's contents are then of no use).
    bool follow_file(const std::string &path, std::uint32_t offset_shift, std::int32_t level_shift,
                     const std::atomic<bool> &writer_done, const std::atomic<bool> &abandon);
    void add_text(std::string_view dump, std::uint32_t offset_shift, std::int32_t level_shift);
    // Hands the items read from now on to `preview` too, while it takes
    // them (nullptr: to none). The preview must outlive the composer.
    void set_preview(LoadPreview *preview);
    // Nodes added so far.
    std::size_t size() const;
    void finish();

  private:
    DumpStore &store_;
    DumpStore::Builder *builder_;
    bool finished_ = false;
};

}  // namespace varnel
