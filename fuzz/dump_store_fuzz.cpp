// Fuzz target: reading arbitrary dump text into the item store, then offset
// searches.
//
// The tree must be consistent (parents, rows, children), the text read from
// a file must give the same store as the text given directly, and the
// innermost-item search must agree with a plain depth-first walk; all of it
// again after the text is grafted below an item (twice, one graft inside
// the other).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/property_check.h"
#include "fuzz/scratch_dir.h"
#include "model/dump_store.h"

namespace {

using varnel::DumpStore;
using NodeId = DumpStore::NodeId;

struct Scratch : ScratchDir {
    std::string dump = dir + "/temp";
    Scratch() : ScratchDir("dump") {}
};

Scratch &scratch() {
    static Scratch s;
    return s;
}

bool model_contains(const varnel::ItemRecord &r, std::uint32_t offset) {
    const std::uint32_t begin = static_cast<std::uint32_t>(r.offset);
    const std::uint32_t end = begin + static_cast<std::uint32_t>(r.header_length) +
                              static_cast<std::uint32_t>(r.content_length);
    return offset >= begin && offset < end;
}

// Children first, in order; then the node itself.
NodeId model_innermost(const DumpStore &store, NodeId id, std::uint32_t offset) {
    for (std::size_t k = 0; k < store.child_count(id); ++k) {
        const NodeId found = model_innermost(store, store.child(id, k), offset);
        if (found != DumpStore::kNoNode) return found;
    }
    return model_contains(store.record(id), offset) ? id : DumpStore::kNoNode;
}

void check_tree(const DumpStore &store) {
    std::size_t children = 0;
    std::size_t sink = 0;
    for (NodeId id = 0; id < store.size(); ++id) {
        const NodeId parent = store.parent(id);
        const std::size_t row = store.row(id);
        if (parent == DumpStore::kNoNode) {
            check(row < store.top_level_count() && store.top_level(row) == id);
        } else {
            check(parent < id);
            check(row < store.child_count(parent) && store.child(parent, row) == id);
        }
        children += store.child_count(id);
        const NodeId first = store.first_child(id);
        check(first == (store.child_count(id) ? store.child(id, 0) : DumpStore::kNoNode));

        const std::string_view label = store.label(id);
        check(label.find_first_of("\r\n") == std::string_view::npos);
        for (char c : label) sink += static_cast<unsigned char>(c);
        check(store.line_count(id) == store.lines(id).size());
        for (std::size_t k = 0; k < store.line_count(id); ++k) {
            const std::string_view line = store.line(id, k);
            check(!line.empty() && line.size() <= DumpStore::kPieceSize);
            sink += static_cast<unsigned char>(line.back());
        }
        store.has_error(id);
        store.has_warning(id);
    }
    check(children + store.top_level_count() == store.size());
    if (sink == 1) std::puts("");  // keeps the reads above from being dropped
}

void check_searches(const DumpStore &store, const std::uint8_t *data, std::size_t size) {
    std::vector<std::uint32_t> offsets{0, 1, 0xFFFFFFFFu};
    for (NodeId id = 0; id < store.size() && offsets.size() < 24; ++id) {
        const varnel::ItemRecord &r = store.record(id);
        const std::uint32_t begin = static_cast<std::uint32_t>(r.offset);
        const std::uint32_t end = begin + static_cast<std::uint32_t>(r.header_length) +
                                  static_cast<std::uint32_t>(r.content_length);
        offsets.insert(offsets.end(), {begin, end - 1, end});
    }
    for (std::size_t i = 0; i + 1 < size && i < 8; i += 2)
        offsets.push_back(static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]));

    std::vector<NodeId> roots;
    for (std::size_t k = 0; k < store.top_level_count() && k < 4; ++k)
        roots.push_back(store.top_level(k));
    if (!store.empty()) roots.push_back(static_cast<NodeId>(store.size() / 2));

    for (std::uint32_t offset : offsets) {
        for (NodeId root : roots) {
            const NodeId found = store.find_innermost(root, offset);
            check(found == model_innermost(store, root, offset));
            check(found == DumpStore::kNoNode ||
                  varnel::record_contains(store.record(found), offset));
        }
    }
}

std::uint32_t end_of(const varnel::ItemRecord &r) {
    return static_cast<std::uint32_t>(r.offset) + static_cast<std::uint32_t>(r.header_length) +
           static_cast<std::uint32_t>(r.content_length);
}

// Grafts the text below the first item without children, its offsets moved
// to that item's content; returns the wrapper, or kNoNode.
NodeId graft_below_a_leaf(DumpStore &store, std::string_view text, NodeId from) {
    for (NodeId id = from; id < store.size(); ++id) {
        if (store.child_count(id) != 0) continue;
        const std::size_t before = store.size(), dumped = store.dump_size();
        const varnel::ItemRecord r = store.record(id);
        const std::size_t added = store.graft(
            id, text,
            static_cast<std::uint32_t>(r.offset) + static_cast<std::uint32_t>(r.header_length));
        check(store.tried(id) && store.size() == before + added && store.dump_size() == dumped);
        check(store.graft(id, text, 0) == 0);  // once only
        return id;
    }
    return DumpStore::kNoNode;
}

// True when every grafted item lies inside the item it was grafted below,
// as the items dumped from that item's content do: then the search must find
// them as the walk does.
bool grafts_inside(const DumpStore &store) {
    for (NodeId id = static_cast<NodeId>(store.dump_size()); id < store.size(); ++id) {
        NodeId wrapper = store.parent(id);
        while (!store.tried(wrapper)) wrapper = store.parent(wrapper);
        const varnel::ItemRecord &w = store.record(wrapper), &r = store.record(id);
        const std::uint32_t wb = static_cast<std::uint32_t>(w.offset), we = end_of(w);
        const std::uint32_t b = static_cast<std::uint32_t>(r.offset), e = end_of(r);
        if (we < wb || e < b || b < wb || e > we) return false;
    }
    return true;
}

void check_grafts(DumpStore &store, std::string_view text, const std::uint8_t *data,
                  std::size_t size) {
    const std::size_t dumped = store.dump_size();
    const std::size_t errors = store.total_errors(), warnings = store.total_warnings();
    if (graft_below_a_leaf(store, text, 0) == DumpStore::kNoNode) return;
    graft_below_a_leaf(store, text, static_cast<NodeId>(dumped));
    check(store.total_errors() == errors && store.total_warnings() == warnings);
    check_tree(store);
    if (grafts_inside(store)) {
        check_searches(store, data, size);
        return;
    }
    for (std::uint32_t offset : {0u, 1u, 0xFFFFFFFFu}) {
        const NodeId found = store.find_innermost(store.top_level(0), offset);
        check(found == DumpStore::kNoNode || varnel::record_contains(store.record(found), offset));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    DumpStore store;
    store.load_text(text);
    check_tree(store);
    check_searches(store, data, size);

    // The same text read back from a file gives the same store.
    Scratch &s = scratch();
    std::FILE *f = std::fopen(s.dump.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    DumpStore from_file;
    check(from_file.load_file(s.dump));
    check(from_file.size() == store.size());
    for (NodeId id = 0; id < store.size(); ++id) {
        const varnel::ItemRecord &a = store.record(id);
        const varnel::ItemRecord &b = from_file.record(id);
        check(a.level == b.level && a.offset == b.offset && a.header_length == b.header_length &&
              a.content_length == b.content_length && store.parent(id) == from_file.parent(id) &&
              store.label(id) == from_file.label(id) &&
              store.line_count(id) == from_file.line_count(id));
    }
    check_grafts(store, text, data, size);
    return 0;
}
