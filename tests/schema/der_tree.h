// A small DER reader for the tests: the items of a buffer as an ItemSource,
// and a walk that binds every item the way the viewer's model will: child
// bindings from the parent's, and the content of an OCTET STRING or BIT
// STRING that holds an encoding read as that item's children.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/schema/matcher.h"

namespace varnel::schema::test {

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::string fixture(const std::string &name) {
    return read_file(std::string(VARNEL_SOURCE_DIR) + "/tests/schema/files/" + name);
}

class DerTree : public ItemSource {
  public:
    explicit DerTree(std::string data) : data_(std::move(data)) {
        std::vector<std::size_t> roots;
        ok_ = parse(0, data_.size(), roots, 0) && roots.size() == 1;
    }
    bool ok() const { return ok_; }
    static constexpr ItemId root = 0;

    ItemHeader header(ItemId id) const override { return nodes_[id].h; }
    std::size_t child_count(ItemId id) const override { return nodes_[id].kids.size(); }
    ItemId child(ItemId id, std::size_t i) const override { return nodes_[id].kids[i]; }
    std::string content(ItemId id, std::size_t max) const override {
        const auto &h = nodes_[id].h;
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(h.content_length, max));
        return data_.substr(h.offset + h.header_length, n);
    }

    // Reads the content of a primitive item (after `skip` octets) as its
    // children; false when it is not exactly one item.
    bool attach(ItemId id, std::size_t skip) {
        const ItemHeader h = nodes_[id].h;
        if (h.constructed || h.content_length <= skip) return false;
        std::vector<std::size_t> kids;
        const std::size_t from = h.offset + h.header_length + skip;
        if (!parse(from, h.offset + h.header_length + h.content_length, kids, depth_of(id) + 1) ||
            kids.size() != 1)
            return false;
        nodes_[id].kids = kids;
        return true;
    }

  private:
    struct Node {
        ItemHeader h;
        std::vector<std::size_t> kids;
        int depth = 0;
    };
    std::string data_;
    std::vector<Node> nodes_;
    bool ok_ = false;

    int depth_of(ItemId id) const { return nodes_[id].depth; }

    bool parse(std::size_t pos, std::size_t end, std::vector<std::size_t> &out, int depth) {
        if (depth > 64) return false;
        while (pos < end) {
            Node n;
            n.depth = depth;
            n.h.offset = pos;
            unsigned char id = static_cast<unsigned char>(data_[pos++]);
            n.h.cls = static_cast<TagClass>(id >> 6);
            n.h.constructed = (id & 0x20) != 0;
            std::uint32_t number = id & 0x1F;
            if (number == 0x1F) {
                number = 0;
                do {
                    if (pos >= end || number > 0xFFFFFF) return false;
                    number = (number << 7) | (data_[pos] & 0x7F);
                } while (data_[pos++] & 0x80);
            }
            n.h.number = number;
            if (pos >= end) return false;
            unsigned char len = static_cast<unsigned char>(data_[pos++]);
            std::uint64_t length = len;
            if (len & 0x80) {
                int count = len & 0x7F;
                if (count == 0 || count > 4) return false;  // no indefinite lengths here
                length = 0;
                for (int k = 0; k < count; ++k) {
                    if (pos >= end) return false;
                    length = (length << 8) | static_cast<unsigned char>(data_[pos++]);
                }
            }
            n.h.header_length = static_cast<std::uint32_t>(pos - n.h.offset);
            n.h.content_length = length;
            if (length > end - pos) return false;
            const std::size_t index = nodes_.size();
            nodes_.push_back(n);
            out.push_back(index);
            if (n.h.constructed) {
                std::vector<std::size_t> kids;
                if (!parse(pos, pos + length, kids, depth + 1)) return false;
                nodes_[index].kids = std::move(kids);
            }
            pos += length;
        }
        return true;
    }
};

// What the walk found at one item.
struct Named {
    std::string field, alternative, type, value;
    bool bound = false;
};

// Binds the whole tree below `item`; paths are child indices joined by '.'.
inline void name_all(const Matcher &m, DerTree &tree, ItemId item, const Binding &b,
                     const std::string &path, std::map<std::string, Named> &out) {
    Named &n = out[path];
    n.bound = b.valid();
    n.field = std::string(b.field);
    n.alternative = std::string(b.alternative);
    n.type = std::string(b.type_name);
    if (!b.valid()) return;
    n.value = m.value_text(tree, item, b);
    if (tree.child_count(item) == 0 && m.contained_type(b) != no_type) {
        const bool bits = tree.header(item).number == universal::bit_string;
        tree.attach(item, bits ? 1 : 0);
    }
    std::vector<Binding> kids = m.bind_children(tree, item, b);
    for (std::size_t i = 0; i < kids.size(); ++i)
        name_all(m, tree, tree.child(item, i), kids[i],
                 path.empty() ? std::to_string(i) : path + "." + std::to_string(i), out);
}

}  // namespace varnel::schema::test
