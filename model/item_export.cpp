#include "model/item_export.h"

#include <algorithm>
#include <span>
#include <vector>

#include "model/hex_text.h"

namespace varnel {

namespace {

using NodeId = DumpStore::NodeId;

// The item and every item below it, in dump order. Ids grow in dump order;
// the walk goes by the tree, so a dump whose levels jump about still gives
// exactly the item's subtree.
std::vector<NodeId> subtree_of(const DumpStore &store, NodeId id) {
    std::vector<NodeId> out;
    std::vector<NodeId> stack{id};
    while (!stack.empty()) {
        const NodeId n = stack.back();
        stack.pop_back();
        out.push_back(n);
        for (std::size_t k = store.child_count(n); k-- > 0;) stack.push_back(store.child(n, k));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// End of the item's own range as a 32-bit sum; `begin` when that is not after it.
std::uint64_t own_end(const ItemRecord &r) {
    const std::uint32_t b = static_cast<std::uint32_t>(r.offset);
    const std::uint32_t e = b + static_cast<std::uint32_t>(r.header_length) +
                            static_cast<std::uint32_t>(r.content_length);
    return e > b ? e : b;
}

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

ItemBytes item_bytes(const DumpStore &store, NodeId id, std::string_view shown) {
    ItemBytes out;
    const ItemRecord &r = store.record(id);
    out.begin = static_cast<std::uint32_t>(r.offset);
    out.end = own_end(r);
    // An indefinite length is recorded as 0; the item then ends where the
    // last of the items below it (its end-of-contents octets) ends.
    if (r.content_length == 0 && store.child_count(id) > 0) {
        out.indefinite = true;
        for (NodeId n : subtree_of(store, id)) {
            const ItemRecord &d = store.record(n);
            if (static_cast<std::uint32_t>(d.offset) >= out.begin)
                out.end = std::max(out.end, own_end(d));
        }
    }
    const std::uint64_t size = shown.size();
    if (out.begin < size) out.bytes = shown.substr(out.begin, std::min(out.end, size) - out.begin);
    out.complete = out.end > out.begin && out.end <= size;
    return out;
}

std::string to_hex_text(std::string_view bytes, std::size_t per_line) {
    return hex::formatHex(std::as_bytes(std::span<const char>(bytes.data(), bytes.size())),
                          per_line);
}

std::string to_base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? kBase64Digits[(v >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

std::string to_pem(std::string_view bytes, std::string_view label) {
    const std::string body = to_base64(bytes);
    std::string out;
    out.reserve(body.size() + body.size() / 64 + 2 * label.size() + 40);
    out.append("-----BEGIN ").append(label).append("-----\n");
    for (std::size_t i = 0; i < body.size(); i += 64) out.append(body, i, 64).append("\n");
    out.append("-----END ").append(label).append("-----\n");
    return out;
}

namespace {

// Shapes read from labels and children only.
class Shape {
  public:
    explicit Shape(const DumpStore &store) : s_(store) {}

    bool is(NodeId id, std::string_view label) const {
        return id != DumpStore::kNoNode && s_.label(id) == label;
    }
    NodeId child(NodeId id, std::size_t k) const { return s_.child(id, k); }
    std::size_t count(NodeId id) const { return s_.child_count(id); }

    bool is_time(NodeId id) const { return is(id, "UTCTime") || is(id, "GeneralizedTime"); }
    // AlgorithmIdentifier: a SEQUENCE that starts with an OID.
    bool is_algorithm(NodeId id) const {
        return is(id, "SEQUENCE") && is(child(id, 0), "OBJECT_IDENTIFIER");
    }
    // The labels of the children from `first` on begin with these.
    bool children_start(NodeId id, std::size_t first,
                        std::initializer_list<std::string_view> labels) const {
        std::size_t k = first;
        for (std::string_view l : labels)
            if (!is(child(id, k++), l)) return false;
        return true;
    }
    // SEQUENCE { SEQUENCE, AlgorithmIdentifier, BIT_STRING }: the signed
    // wrapper of certificates, requests and revocation lists.
    NodeId signed_part(NodeId id) const {
        if (!is(id, "SEQUENCE") || count(id) != 3) return DumpStore::kNoNode;
        const NodeId body = child(id, 0);
        if (!is(body, "SEQUENCE") || !is_algorithm(child(id, 1)) || !is(child(id, 2), "BIT_STRING"))
            return DumpStore::kNoNode;
        return body;
    }

  private:
    const DumpStore &s_;
};

}  // namespace

std::string_view pem_label_for(const DumpStore &store, NodeId id) {
    const Shape s(store);
    if (id >= store.size()) return kNeutralPemLabel;
    // A block of PEM input (no header of its own) holding one item: that item's.
    if (store.record(id).header_length == 0 && store.child_count(id) == 1)
        id = store.first_child(id);
    if (const NodeId body = s.signed_part(id); body != DumpStore::kNoNode) {
        const std::size_t v = s.is(s.child(body, 0), "[CONTEXT 0]") ? 1 : 0;
        if (s.children_start(
                body, v, {"INTEGER", "SEQUENCE", "SEQUENCE", "SEQUENCE", "SEQUENCE", "SEQUENCE"}))
            return "CERTIFICATE";
        if (s.count(body) == 4 &&
            s.children_start(body, 0, {"INTEGER", "SEQUENCE", "SEQUENCE", "[CONTEXT 0]"}))
            return "CERTIFICATE REQUEST";
        const std::size_t w = s.is(s.child(body, 0), "INTEGER") ? 1 : 0;
        if (s.children_start(body, w, {"SEQUENCE", "SEQUENCE"}) && s.is_time(s.child(body, w + 2)))
            return "X509 CRL";
        return kNeutralPemLabel;
    }
    if (s.is(id, "SEQUENCE") && s.count(id) == 2 && s.is_algorithm(s.child(id, 0)) &&
        s.is(s.child(id, 1), "BIT_STRING"))
        return "PUBLIC KEY";
    if (s.is(id, "SEQUENCE") && s.count(id) >= 3 && s.is(s.child(id, 0), "INTEGER") &&
        s.is_algorithm(s.child(id, 1)) && s.is(s.child(id, 2), "OCTET_STRING"))
        return "PRIVATE KEY";
    return kNeutralPemLabel;
}

std::string dump_text_of_subtree(const DumpStore &store, NodeId id) {
    std::string out;
    if (id >= store.size()) return out;
    for (NodeId n : subtree_of(store, id)) {
        // A line cut at the reader's piece size may end a node's lines
        // without a line end; the record line still starts a line.
        if (!out.empty() && out.back() != '\n') out += '\n';
        const ItemRecord &r = store.record(n);
        out.append("^")
            .append(std::to_string(r.level))
            .append(" ")
            .append(std::to_string(r.offset))
            .append(" ")
            .append(std::to_string(r.header_length))
            .append(" ")
            .append(std::to_string(r.content_length))
            .append(" : ")
            .append(store.label(n))
            .append("\n");
        for (std::size_t k = 0, lines = store.line_count(n); k < lines; ++k) {
            std::string_view line = store.line(n, k);
            if (line.ends_with('\n')) {
                line.remove_suffix(line.ends_with("\r\n") ? 2 : 1);
                out.append(line).append("\n");
            } else {
                out.append(line);
            }
        }
    }
    return out;
}

}  // namespace varnel
