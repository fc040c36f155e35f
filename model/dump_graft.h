// Items dumped after the load from the content of one item (an OCTET STRING
// or BIT STRING that holds an encoding), kept beside the load's own dump and
// shown as that item's children. The load's dump itself never changes: its
// items keep their ids, the grafted items get the ids after them, in the
// order they were added, and their diagnostics stay out of the store's
// counts.
//
//   DumpStore &store = ...;                        // a dump of N items
//   store.graft(wrapper, dump_of_content, shift);  // its items get ids N, N+1, ...
//   store.child(wrapper, 0);                        // N: the content's first item
//   store.parent(N);                                // wrapper
//
// A grafted item may be a wrapper of its own; every graft lives here, under
// the store of the load. The DumpStore's accessors hand grafted ids (and the
// children of a wrapper) to this class; nothing else uses it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/dump_store.h"

namespace varnel {

class DumpGrafts {
  public:
    using NodeId = DumpStore::NodeId;
    static constexpr NodeId kNoNode = DumpStore::kNoNode;

    // Grafted ids begin at `first_id` (the size of the load's dump).
    explicit DumpGrafts(NodeId first_id) : first_(first_id), end_(first_id) {}

    // Adds the items of `dump` (record lines with levels from 0, offsets
    // moved by `offset_shift`, levels by `level_shift`) under `wrapper`.
    // Returns how many items were added; 0 when the ids would run out.
    std::size_t add(NodeId wrapper, std::string_view dump, std::uint32_t offset_shift,
                    std::int32_t level_shift);
    // The wrapper was tried: grafted, or found to hold nothing to graft.
    void mark_tried(NodeId wrapper) { tried_.insert(wrapper); }
    bool tried(NodeId wrapper) const { return tried_.count(wrapper) != 0; }

    std::size_t size() const { return end_ - first_; }
    bool holds(NodeId id) const { return id >= first_ && id < end_; }
    // The wrapper has grafted children.
    bool wraps(NodeId id) const { return by_wrapper_.count(id) != 0; }

    // Accessors for grafted ids (holds(id)), as DumpStore's.
    ItemRecord record(NodeId id) const;
    std::string_view label(NodeId id) const;
    std::size_t line_count(NodeId id) const;
    std::string_view line(NodeId id, std::size_t k) const;
    NodeId parent(NodeId id) const;
    std::size_t row(NodeId id) const;
    bool has_error(NodeId id) const;
    bool has_warning(NodeId id) const;
    // Children of a grafted item or of a wrapper.
    std::size_t child_count(NodeId id) const;
    NodeId child(NodeId id, std::size_t k) const;

    // DumpStore::find_innermost over the load's items and the grafts below them.
    NodeId find_innermost(const DumpStore &store, NodeId root, std::uint64_t offset) const;

    std::size_t memory_used() const;

  private:
    struct Graft {
        NodeId wrapper;
        NodeId first;  // id of items' node 0
        DumpStore items;
    };
    const Graft &graft_of(NodeId id) const;
    NodeId local(const Graft &g, NodeId id) const { return id - g.first; }
    NodeId global(const Graft &g, NodeId local) const {
        return local == kNoNode ? kNoNode : g.first + local;
    }

    NodeId first_;
    NodeId end_;
    std::vector<std::unique_ptr<Graft>> grafts_;  // ascending ids
    std::unordered_map<NodeId, std::size_t> by_wrapper_;
    std::unordered_set<NodeId> tried_;
};

}  // namespace varnel
