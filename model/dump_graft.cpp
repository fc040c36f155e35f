/*
 * Keeps items parsed after the load from the content of wrapper items, each batch in its own
 * DumpStore with its own local ids. Each batch takes the next run of ids after the ids already in
 * use, so the batches stay in ascending id order. Accessors find the batch that holds an id, turn
 * the id into a local one, ask that store, and turn any returned id back into a global one. A
 * wrapper's children are its batch's top-level items, and those items report the wrapper as their
 * parent.
 */
#include "model/dump_graft.h"

#include <algorithm>

namespace varnel {

std::size_t DumpGrafts::add(NodeId wrapper, std::string_view dump, std::uint32_t offset_shift,
                            std::int32_t level_shift) {
    // The wrapper is marked before parsing, so an empty or rejected dump is not parsed again for
    // that wrapper.
    if (tried(wrapper)) return 0;
    mark_tried(wrapper);
    auto g = std::make_unique<Graft>();
    g->wrapper = wrapper;
    g->first = end_;
    {
        DumpComposer composer(g->items);
        composer.add_text(dump, offset_shift, level_shift);
        composer.finish();
    }
    const std::size_t n = g->items.size();
    // Rejects an empty dump and any batch that would push end_ to kNoNode or past it; the wrapper
    // then stays marked as tried with nothing added.
    if (n == 0 || n >= std::size_t{kNoNode} - end_) return 0;
    end_ += static_cast<NodeId>(n);
    by_wrapper_.emplace(wrapper, grafts_.size());
    grafts_.push_back(std::move(g));
    return n;
}

const DumpGrafts::Graft &DumpGrafts::graft_of(NodeId id) const {
    // Finds the batch with the largest first that is not above id; for example, with firsts 100
    // and 140, id 139 lands on the batch at 100. The caller must ensure holds(id).
    const auto it = std::upper_bound(grafts_.begin(), grafts_.end(), id,
                                     [](NodeId v, const auto &g) { return v < g->first; });
    return **(it - 1);
}

ItemRecord DumpGrafts::record(NodeId id) const {
    const Graft &g = graft_of(id);
    return g.items.record(local(g, id));
}

std::string_view DumpGrafts::label(NodeId id) const {
    const Graft &g = graft_of(id);
    return g.items.label(local(g, id));
}

std::size_t DumpGrafts::line_count(NodeId id) const {
    const Graft &g = graft_of(id);
    return g.items.line_count(local(g, id));
}

std::string_view DumpGrafts::line(NodeId id, std::size_t k) const {
    const Graft &g = graft_of(id);
    return g.items.line(local(g, id), k);
}

DumpGrafts::NodeId DumpGrafts::parent(NodeId id) const {
    const Graft &g = graft_of(id);
    const NodeId p = g.items.parent(local(g, id));
    // A local parent of kNoNode marks a top-level item of the batch, whose parent is the wrapper.
    return p == kNoNode ? g.wrapper : global(g, p);
}

std::size_t DumpGrafts::row(NodeId id) const {
    const Graft &g = graft_of(id);
    return g.items.row(local(g, id));
}

bool DumpGrafts::has_error(NodeId id) const {
    const Graft &g = graft_of(id);
    return g.items.has_error(local(g, id));
}

bool DumpGrafts::has_warning(NodeId id) const {
    const Graft &g = graft_of(id);
    return g.items.has_warning(local(g, id));
}

std::size_t DumpGrafts::child_count(NodeId id) const {
    // The wrapper is checked first because it may be a load id, which holds() rejects, or a
    // grafted id.
    if (const auto w = by_wrapper_.find(id); w != by_wrapper_.end())
        return grafts_[w->second]->items.top_level_count();
    if (!holds(id)) return 0;
    const Graft &g = graft_of(id);
    return g.items.child_count(local(g, id));
}

DumpGrafts::NodeId DumpGrafts::child(NodeId id, std::size_t k) const {
    if (const auto w = by_wrapper_.find(id); w != by_wrapper_.end()) {
        const Graft &g = *grafts_[w->second];
        return k < g.items.top_level_count() ? global(g, g.items.top_level(k)) : kNoNode;
    }
    if (!holds(id)) return kNoNode;
    const Graft &g = graft_of(id);
    return global(g, g.items.child(local(g, id), k));
}

DumpGrafts::NodeId DumpGrafts::find_innermost(const DumpStore &store, NodeId root,
                                              std::uint64_t offset) const {
    NodeId found = kNoNode;
    if (holds(root)) {
        const Graft &g = graft_of(root);
        found = global(g, g.items.find_innermost(local(g, root), offset));
    } else {
        found = store.find_in_dump(root, offset);
    }
    // Down through the grafts: the content's items lie inside their wrapper,
    // so the one holding the offset (if any) is more inner than it.
    for (;;) {
        const auto w = by_wrapper_.find(found);
        if (w == by_wrapper_.end()) return found;
        const Graft &g = *grafts_[w->second];
        NodeId inner = kNoNode;
        for (std::size_t t = 0; t < g.items.top_level_count() && inner == kNoNode; ++t)
            inner = g.items.find_innermost(g.items.top_level(t), offset);
        if (inner == kNoNode) return found;
        found = global(g, inner);
    }
}

std::size_t DumpGrafts::memory_used() const {
    // The vector stores one pointer per slot.
    std::size_t bytes = grafts_.capacity() * sizeof(void *);
    for (const auto &g : grafts_) bytes += sizeof(Graft) + g->items.memory_used();
    return bytes;
}

}  // namespace varnel
