// Times the field-name matcher on a large file: schema_match_bench FILE.
// The file (a DER CRL from make_crl, say) is read into a compact item index
// first; then it times the built-in definitions' start-up, the guess of the
// top-level type, binding the children of the first, middle and last
// entries the way a tree expansion asks for them, and binding every item of
// the file, contained encodings included (the worst case: all expanded).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/schema/builtin.h"
#include "model/schema/matcher.h"

namespace {

using namespace varnel::schema;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Items of a DER buffer: headers and children in flat arrays; contained
// encodings are read in on request, as the viewer's model does.
class FlatTree : public ItemSource {
  public:
    explicit FlatTree(std::string data) : data_(std::move(data)) {}
    bool read_root() { return parse(0, data_.size(), 0, nullptr) == 1; }

    ItemHeader header(ItemId id) const override { return items_[id].h; }
    std::size_t child_count(ItemId id) const override { return items_[id].count; }
    ItemId child(ItemId id, std::size_t i) const override { return kids_[items_[id].first + i]; }
    std::string content(ItemId id, std::size_t max) const override {
        const ItemHeader &h = items_[id].h;
        return data_.substr(h.offset + h.header_length,
                            std::min<std::uint64_t>(max, h.content_length));
    }
    std::size_t size() const { return items_.size(); }

    bool attach(ItemId id, std::size_t skip) {
        const ItemHeader h = items_[id].h;
        if (h.constructed || h.content_length <= skip) return false;
        std::vector<std::uint32_t> kids;
        const std::size_t from = h.offset + h.header_length + skip;
        if (parse(from, h.offset + h.header_length + h.content_length, 1, &kids) != 1) return false;
        items_[id].first = static_cast<std::uint32_t>(kids_.size());
        items_[id].count = 1;
        kids_.push_back(kids[0]);
        return true;
    }

  private:
    struct Item {
        ItemHeader h;
        std::uint32_t first = 0, count = 0;
    };
    std::string data_;
    std::vector<Item> items_;
    std::vector<std::uint32_t> kids_;

    // Returns the number of items read at this level, or -1 on a fault.
    long parse(std::size_t pos, std::size_t end, int depth, std::vector<std::uint32_t> *out) {
        if (depth > 64) return -1;
        std::vector<std::uint32_t> level;
        while (pos < end) {
            Item it;
            it.h.offset = pos;
            const auto id = static_cast<unsigned char>(data_[pos++]);
            it.h.cls = static_cast<TagClass>(id >> 6);
            it.h.constructed = id & 0x20;
            it.h.number = id & 0x1F;
            if (it.h.number == 0x1F || pos >= end) return -1;  // not needed for these files
            std::uint64_t len = static_cast<unsigned char>(data_[pos++]);
            if (len & 0x80) {
                const int n = len & 0x7F;
                if (n == 0 || n > 4) return -1;
                len = 0;
                for (int k = 0; k < n; ++k) {
                    if (pos >= end) return -1;
                    len = (len << 8) | static_cast<unsigned char>(data_[pos++]);
                }
            }
            if (len > end - pos) return -1;
            it.h.header_length = static_cast<std::uint32_t>(pos - it.h.offset);
            it.h.content_length = len;
            const auto index = static_cast<std::uint32_t>(items_.size());
            items_.push_back(it);
            level.push_back(index);
            if (it.h.constructed) {
                std::vector<std::uint32_t> kids;
                if (parse(pos, pos + len, depth + 1, &kids) < 0) return -1;
                items_[index].first = static_cast<std::uint32_t>(kids_.size());
                items_[index].count = static_cast<std::uint32_t>(kids.size());
                kids_.insert(kids_.end(), kids.begin(), kids.end());
            }
            pos += len;
        }
        if (out) *out = level;
        return static_cast<long>(level.size());
    }
};

std::size_t bind_all(const Matcher &m, FlatTree &tree, ItemId root, const Binding &rb) {
    std::size_t bound = 0;
    std::vector<std::pair<ItemId, Binding>> stack{{root, rb}};
    while (!stack.empty()) {
        auto [item, b] = std::move(stack.back());
        stack.pop_back();
        if (!b.valid()) continue;
        ++bound;
        if (tree.child_count(item) == 0 && m.contained_type(b) != no_type)
            tree.attach(item, tree.header(item).number == universal::bit_string ? 1 : 0);
        std::vector<Binding> kids = m.bind_children(tree, item, b);
        for (std::size_t i = 0; i < kids.size(); ++i)
            stack.emplace_back(tree.child(item, i), std::move(kids[i]));
    }
    return bound;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: schema_match_bench FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto start = Clock::now();
    FlatTree tree(bytes.str());
    if (!tree.read_root()) {
        std::fprintf(stderr, "not one DER item: %s\n", argv[1]);
        return 1;
    }
    std::printf("items read: %zu in %.3f s\n", tree.size(), seconds_since(start));

    start = Clock::now();
    const Matcher m(builtin_schema());
    const std::vector<TypeId> top = m.types_named(builtin_top_level_types());
    std::printf("built-in definitions read: %.3f s\n", seconds_since(start));

    start = Clock::now();
    Fit fit = m.guess(tree, 0, top);
    std::printf(
        "guess: %s (%zu items matched) in %.6f s\n",
        fit.type == no_type ? "none" : std::string(m.schema().display_name(fit.type)).c_str(),
        fit.matched, seconds_since(start));
    if (fit.type == no_type) return 1;

    // An expansion of the revoked list and of single entries, as a tree view asks.
    start = Clock::now();
    Binding root = m.bind(tree, 0, fit.type);
    std::vector<Binding> level = m.bind_children(tree, 0, root);
    Binding tbs = level.at(0);
    ItemId tbs_item = tree.child(0, 0);
    std::vector<Binding> tbs_kids = m.bind_children(tree, tbs_item, tbs);
    std::size_t list_index = 0;
    for (; list_index < tbs_kids.size(); ++list_index)
        if (tbs_kids[list_index].field == "revokedCertificates") break;
    std::printf("top levels bound: %.6f s\n", seconds_since(start));
    if (list_index < tbs_kids.size()) {
        const ItemId list = tree.child(tbs_item, list_index);
        const std::size_t n = tree.child_count(list);
        start = Clock::now();
        for (std::size_t i : {std::size_t{0}, n / 2, n - 1}) {
            Binding entry = m.bind_child(tree, list, tbs_kids[list_index], i);
            (void)m.bind_children(tree, tree.child(list, i), entry);
        }
        std::printf("first, middle and last of %zu entries and their children: %.6f s\n", n,
                    seconds_since(start));
    }

    start = Clock::now();
    const std::size_t bound = bind_all(m, tree, 0, root);
    std::printf("every item bound (contained encodings read in): %zu items in %.3f s\n", bound,
                seconds_since(start));
    return 0;
}
