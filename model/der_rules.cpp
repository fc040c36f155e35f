#include "model/der_rules.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "model/field_names.h"
#include "model/item_export.h"

namespace varnel {

namespace {

using schema::Binding;
using schema::Kind;
using schema::TagClass;
using NodeId = DumpStore::NodeId;

// The types whose values are signed or hashed as their DER encoding.
bool must_be_der(std::string_view type_name) {
    static constexpr std::string_view kTypes[] = {
        "Certificate",          "CertificateList",  "CertificationRequest",
        "AttributeCertificate", "SignedAttributes",
    };
    return std::find(std::begin(kTypes), std::end(kTypes), type_name) != std::end(kTypes);
}

// The identifier and first length octet of an item, read from its octets.
struct Header {
    TagClass cls = TagClass::universal;
    bool constructed = false;
    std::uint32_t number = 0;
    bool indefinite = false;
};

std::optional<Header> read_header(const DumpStore &store, std::string_view bytes, NodeId id) {
    const ItemRecord &r = store.record(id);
    if (r.header_length <= 0) return std::nullopt;  // a block of the input, not an item
    std::uint64_t at = static_cast<std::uint32_t>(r.offset);
    if (at >= bytes.size()) return std::nullopt;
    Header h;
    const auto first = static_cast<unsigned char>(bytes[at++]);
    h.cls = static_cast<TagClass>(first >> 6);
    h.constructed = (first & 0x20) != 0;
    h.number = first & 0x1Fu;
    if (h.number == 0x1F) {
        h.number = 0;
        for (;;) {
            if (at >= bytes.size() || h.number > 0x01FFFFFF) return std::nullopt;
            const auto b = static_cast<unsigned char>(bytes[at++]);
            h.number = (h.number << 7) | (b & 0x7Fu);
            if (!(b & 0x80)) break;
        }
    }
    if (at >= bytes.size()) return std::nullopt;
    h.indefinite = static_cast<unsigned char>(bytes[at]) == 0x80;
    return h;
}

bool is_string_tag(std::uint32_t n) {
    using namespace schema::universal;
    switch (n) {
        case bit_string:
        case octet_string:
        case object_descriptor:
        case utf8_string:
        case numeric_string:
        case printable_string:
        case teletex_string:
        case videotex_string:
        case ia5_string:
        case utc_time:
        case generalized_time:
        case graphic_string:
        case visible_string:
        case general_string:
        case universal_string:
        case bmp_string:
            return true;
        default:
            return false;
    }
}

const schema::Type *base_type(const schema::Schema &s, const Binding &b) {
    return b.valid() && !b.wrapper && b.base < s.types.size() ? &s.type(b.base) : nullptr;
}

// A type after references.
const schema::Type &resolved(const schema::Schema &s, schema::TypeId id) {
    for (int hops = 0;
         hops < 64 && s.type(id).kind == Kind::reference && s.type(id).target < s.types.size();
         ++hops)
        id = s.type(id).target;
    return s.type(id);
}

// The item is a string type's value, by its own tag or by its definition
// (a string behind an implicit tag).
bool is_string(const Header &h, const schema::Type *base) {
    if (h.cls == TagClass::universal) return is_string_tag(h.number);
    return base && base->kind == Kind::builtin && is_string_tag(base->universal);
}

// Signed content octets of at most 8 octets.
std::optional<std::int64_t> integer_value(std::string_view content) {
    if (content.empty() || content.size() > 8) return std::nullopt;
    std::uint64_t v = static_cast<unsigned char>(content[0]) & 0x80 ? ~std::uint64_t(0) : 0;
    for (char c : content) v = (v << 8) | static_cast<unsigned char>(c);
    return static_cast<std::int64_t>(v);
}

std::string_view content_of(const DumpStore &store, std::string_view bytes, NodeId id) {
    const ItemBytes item = item_bytes(store, id, bytes);
    const ItemRecord &r = store.record(id);
    if (!item.complete || r.header_length < 0 || std::size_t(r.header_length) > item.bytes.size())
        return {};
    return item.bytes.substr(std::size_t(r.header_length));
}

// X.690 11.5: the value equals the component's DEFAULT. Only defaults that
// are plain values are compared (a boolean, a number, a named number, an
// empty bit list); a default that names a value elsewhere is left alone.
bool equals_default(const schema::Component &c, const schema::Type &base, const Header &h,
                    std::string_view content) {
    using namespace schema::universal;
    const schema::Value &d = c.default_value;
    const std::uint32_t tag = base.kind == Kind::builtin ? base.universal : 0;
    if (h.constructed) return false;
    switch (d.form) {
        case schema::Value::Form::boolean:
            return tag == boolean && content.size() == 1 && (content[0] != 0) == d.boolean;
        case schema::Value::Form::integer:
            if (tag == integer || tag == enumerated) {
                const auto v = integer_value(content);
                return v && *v == d.integer;
            }
            return false;
        case schema::Value::Form::identifier:
            if (tag == integer || tag == enumerated)
                for (const schema::NamedNumber &n : base.named)
                    if (n.name == d.text) {
                        const auto v = integer_value(content);
                        return v && *v == n.value;
                    }
            return false;
        case schema::Value::Form::other: {
            // "{}": a BIT STRING with no bit set (its trailing zero bits
            // would be removed in DER anyway).
            std::string text = d.text;
            text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
            if (tag != bit_string || text != "{}" || content.empty()) return false;
            return std::all_of(content.begin() + 1, content.end(), [](char b) { return b == 0; });
        }
        case schema::Value::Form::none:
            return false;
    }
    return false;
}

// X.690 11.6: compared as octet strings, the shorter padded at its end with
// zero octets.
int compare_padded(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    if (const int c = n ? std::memcmp(a.data(), b.data(), n) : 0) return c;
    const std::string_view rest = a.size() > n ? a.substr(n) : b.substr(n);
    const bool zeros = std::all_of(rest.begin(), rest.end(), [](char x) { return x == 0; });
    if (zeros) return 0;
    return a.size() > n ? 1 : -1;
}

bool set_of_in_order(const DumpStore &store, std::string_view bytes, NodeId set) {
    std::string_view previous;
    bool have_previous = false;
    for (NodeId child = store.first_child(set); child != DumpStore::kNoNode;
         child = store.next_sibling(child)) {
        const ItemBytes item = item_bytes(store, child, bytes);
        if (!item.complete) return true;  // cut short: the engine says so
        if (have_previous && compare_padded(previous, item.bytes) > 0) return false;
        previous = item.bytes;
        have_previous = true;
    }
    return true;
}

// X.690 10.3 with X.680 8.6: universal, application, context-specific,
// private, then by number. A SET with an untagged CHOICE component is left
// alone (its order follows the CHOICE's smallest tag).
bool set_in_order(const DumpStore &store, std::string_view bytes, const schema::Schema &s,
                  const schema::Type &set, NodeId item) {
    for (const schema::Component &c : set.components)
        if (c.type < s.types.size() && s.type(c.type).tags.empty() &&
            resolved(s, c.type).kind == Kind::choice)
            return true;
    std::optional<std::pair<int, std::uint32_t>> previous;
    for (NodeId child = store.first_child(item); child != DumpStore::kNoNode;
         child = store.next_sibling(child)) {
        const auto h = read_header(store, bytes, child);
        if (!h) return true;
        const std::pair<int, std::uint32_t> tag{int(h->cls), h->number};
        if (previous && tag < *previous) return false;
        previous = tag;
    }
    return true;
}

}  // namespace

std::string_view der_rule_clause(DerRule rule) {
    switch (rule) {
        case DerRule::indefinite_length:
            return "10.1";
        case DerRule::constructed_string:
            return "10.2";
        case DerRule::set_order:
            return "10.3";
        case DerRule::default_encoded:
            return "11.5";
        case DerRule::set_of_order:
            return "11.6";
    }
    return {};
}

std::string_view der_rule_text(DerRule rule) {
    switch (rule) {
        case DerRule::indefinite_length:
            return "indefinite length where DER needs a definite one";
        case DerRule::constructed_string:
            return "constructed string where DER needs the primitive form";
        case DerRule::set_order:
            return "SET components out of tag order";
        case DerRule::default_encoded:
            return "component encoded with its DEFAULT value";
        case DerRule::set_of_order:
            return "SET OF elements out of order";
    }
    return {};
}

std::vector<DerFinding> check_der_rules(const DumpStore &store, const FieldNames &names,
                                        const std::atomic<bool> *stop) {
    std::vector<DerFinding> out;
    const std::string_view bytes = names.bytes();
    const schema::Schema &s = names.schema();
    FieldNames::Walker walker(names);
    // The innermost value that must be DER, by its level: its items follow it
    // in dump order until one is no deeper than it.
    std::int32_t der_level = -1;
    bool in_der = false;
    // The value inside an explicit tag whose component has a DEFAULT.
    NodeId default_item = DumpStore::kNoNode;
    const schema::Component *default_component = nullptr;
    // The file's own items: what the user's expanding grafts later is not
    // what the file's checks speak of.
    for (NodeId id = 0; id < store.dump_size(); ++id) {
        if (stop && (id & 0xFFF) == 0 && stop->load(std::memory_order_relaxed)) break;
        const std::int32_t level = store.record(id).level;
        if (in_der && level <= der_level) in_der = false;
        const auto h = read_header(store, bytes, id);
        if (!h) continue;
        const Binding b = walker.binding(id);
        if (!in_der && b.valid() && must_be_der(b.type_name)) {
            in_der = true;
            der_level = level;
        }
        const schema::Type *base = base_type(s, b);
        if (in_der && h->indefinite) out.push_back({id, DerRule::indefinite_length});
        if (in_der && h->constructed && is_string(*h, base))
            out.push_back({id, DerRule::constructed_string});
        if (base && base->kind == Kind::set && h->constructed &&
            !set_in_order(store, bytes, s, *base, id))
            out.push_back({id, DerRule::set_order});
        if (base && base->kind == Kind::set_of && h->constructed &&
            !set_of_in_order(store, bytes, id))
            out.push_back({id, DerRule::set_of_order});
        // A DEFAULT is checked on the value: the item itself, or the one
        // inside its explicit tag.
        const schema::Component *c = b.valid() && b.component && b.component->has_default
                                         ? b.component
                                         : (id == default_item ? default_component : nullptr);
        if (c && b.wrapper) {
            default_item = store.first_child(id);
            default_component = c;
        } else if (c && base &&
                   equals_default(*c, resolved(s, b.base), *h, content_of(store, bytes, id))) {
            out.push_back({id, DerRule::default_encoded});
        }
    }
    return out;
}

DerChecks::DerChecks(const DumpStore &store, const FieldNames &names,
                     std::function<void()> on_done) {
    worker_ = std::thread([this, &store, &names, on_done = std::move(on_done)] {
        findings_ = check_der_rules(store, names, &stop_);
        if (stop_.load()) return;
        done_.store(true, std::memory_order_release);
        if (on_done) on_done();
    });
}

DerChecks::~DerChecks() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

const std::vector<DerFinding> &DerChecks::findings() const {
    static const std::vector<DerFinding> none;
    return done() ? findings_ : none;
}

}  // namespace varnel
