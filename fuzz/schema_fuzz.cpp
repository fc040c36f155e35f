// Fuzz target: the ASN.1 definitions reader, and the matcher over whatever
// the reader accepts.
//
// A first byte whose low three bits are 001 reads the built-in definitions
// along with the input (so that it may import their types); reading them
// costs most of a run, so other first bytes leave them out. Properties: a build either
// gives a schema and no diagnostic or no schema and at least one; every
// diagnostic about the input lies within it; every link between types stays
// inside the schema; and matching a fixed certificate-like encoding against
// every type of the input stays within its bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/property_check.h"
#include "model/schema/builtin.h"
#include "model/schema/matcher.h"
#include "tests/schema/der_tree.h"

namespace {

using namespace varnel::schema;
using varnel::schema::test::DerTree;

std::string tlv(unsigned char tag, const std::string &content) {
    return std::string(1, static_cast<char>(tag)) + static_cast<char>(content.size()) + content;
}

// A small encoding with the shapes definitions name: explicit and implicit
// tags, an OID, strings, a SET, a BIT STRING and an OCTET STRING holding an item.
const std::string &sample() {
    static const std::string s =
        tlv(0x30, tlv(0xA0, tlv(0x02, "\x02")) + tlv(0x02, "\x01") +
                      tlv(0x30, tlv(0x06, "\x55\x04\x03") + tlv(0x0C, "x")) +
                      tlv(0x31, tlv(0x80, "\x01") + tlv(0x13, "p")) + tlv(0x03, "\x07\x80") +
                      tlv(0x04, tlv(0x30, tlv(0x01, "\xFF"))) + tlv(0x81, "") + tlv(0x05, ""));
    return s;
}

void check_links(const Schema &s) {
    const auto in = [&](TypeId id) { return id == no_type || id < s.types.size(); };
    for (const Type &t : s.types) {
        check(in(t.target) && in(t.element) && in(t.contains));
        for (const Component &c : t.components) check(c.type < s.types.size());
        check(t.table < static_cast<std::int32_t>(s.tables.size()));
    }
    for (const Table &table : s.tables)
        for (const auto &[oid, type] : table.by_oid) check(type < s.types.size());
}

void match_everything(const std::shared_ptr<const Schema> &schema, std::uint32_t first_module) {
    Matcher m(schema);
    DerTree tree(sample());
    check(tree.ok());
    std::vector<TypeId> candidates;
    for (std::uint32_t k = first_module; k < schema->modules.size(); ++k)
        for (const auto &[name, id] : schema->modules[k].types) candidates.push_back(id);
    if (candidates.size() > 64) candidates.resize(64);
    for (TypeId id : candidates) {
        Fit fit = m.measure(tree, DerTree::root, id, 256);
        check(fit.matched <= 256);
        Binding b = m.bind(tree, DerTree::root, id);
        for (const Binding &kid : m.bind_children(tree, DerTree::root, b))
            if (kid.valid()) (void)m.value_text(tree, DerTree::root, kid);
    }
    (void)m.guess(tree, DerTree::root, candidates, 512);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const bool with_builtin = (data[0] & 7) == 1;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    std::vector<SourceText> sources;
    if (with_builtin) sources = builtin_sources();
    const auto first_module = static_cast<std::uint32_t>(sources.size());
    sources.push_back({"fuzz.asn1", text});
    Limits limits;
    limits.max_file_bytes = 1u << 20;
    BuildResult r = build_schema(sources, limits);
    check((r.schema == nullptr) == !r.diagnostics.empty());
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    for (const Diagnostic &d : r.diagnostics) {
        if (d.file != "fuzz.asn1") continue;
        check(d.line <= lines);
        check(!d.message.empty());
    }
    if (r.schema == nullptr) return 0;
    check_links(*r.schema);
    match_everything(r.schema, with_builtin ? first_module : 0);
    return 0;
}
