// Matching a tree of encoded items to the types of a Schema.
//
// The tree belongs to the caller and is seen through ItemSource. Matching is
// lazy and top-down: bind() checks a root item against a type, bind_child()
// and bind_children() give the bindings of an item's children from the
// item's own binding. Each call costs about the number of components of the
// item's type (a SEQUENCE OF element is found without looking at its
// siblings), so a caller that binds only what it shows stays linear in what
// it shows. An item whose binding is not valid() did not fit: it stays
// unnamed and so do the items below it; that is never an error.
//
// Where a type says that an OCTET STRING or BIT STRING holds an encoding
// (CONTAINING, extension values, signed content, keys), contained_type()
// names that type; the caller dumps the content octets (after the
// unused-bits octet of a BIT STRING) and binds the items it gets with
// bind_contained(), or attaches them as the wrapper's children, where
// bind_children() binds them too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/schema/schema.h"

namespace varnel::schema {

// An item of the caller's tree; what it means is up to the ItemSource.
using ItemId = std::uint64_t;

struct ItemHeader {
    TagClass cls = TagClass::universal;
    bool constructed = false;
    std::uint32_t number = 0;  // tag number
    std::uint64_t offset = 0;  // of the identifier octets
    std::uint32_t header_length = 0;
    std::uint64_t content_length = 0;
};

class ItemSource {
  public:
    virtual ~ItemSource() = default;
    virtual ItemHeader header(ItemId item) const = 0;
    virtual std::size_t child_count(ItemId item) const = 0;
    virtual ItemId child(ItemId item, std::size_t index) const = 0;
    // At most max_bytes of the item's content octets (fewer when the content
    // is shorter or not at hand). Asked for OIDs, INTEGERs and BIT STRINGs.
    virtual std::string content(ItemId item, std::size_t max_bytes) const = 0;
};

// Where matching stands inside a type: `step` tags of `type` are consumed by
// outer items; tag_done: the item's own tag was consumed by an implicit tag.
struct Cursor {
    TypeId type = no_type;
    std::uint16_t step = 0;
    bool tag_done = false;
};

// What an item is, as far as the definitions tell.
struct Binding {
    // The item's value type after tags, references and CHOICEs (a SEQUENCE
    // node, an INTEGER node ...); no_type for an explicit tag wrapper.
    TypeId base = no_type;
    // The item is an explicit tag around the value; `inner` goes on in its child.
    bool wrapper = false;
    Cursor inner;
    // The type the parent asked for (a component's type), for "decode as" and checks.
    TypeId declared = no_type;
    // The SEQUENCE / SET / CHOICE component naming the item, or null (a root,
    // a SEQUENCE OF element, the value inside an explicit tag).
    const Component *component = nullptr;
    std::string_view field;        // the component's name, or "SEQUENCE OF name" element name
    std::string_view alternative;  // the CHOICE alternative the item is, innermost
    std::string_view type_name;    // "TBSCertificate", "Version", "INTEGER"
    // OID content octets that choose the open types below this item.
    std::string relation;

    bool valid() const { return wrapper || base != no_type; }
};

// How well a tree fits a type, from a bounded walk.
struct Fit {
    TypeId type = no_type;
    std::size_t matched = 0;    // items bound
    std::size_t unmatched = 0;  // items not bound, plus mandatory components missing
    bool has_unmatched = false;
    ItemId first_unmatched = 0;  // in walk order (depth first)
    bool fits() const { return matched > 0; }
};

class Matcher {
  public:
    explicit Matcher(std::shared_ptr<const Schema> schema);
    const Schema &schema() const { return *schema_; }

    // The root item checked against `type`; not valid() when it does not fit.
    Binding bind(const ItemSource &src, ItemId item, TypeId type) const;

    // The binding of child `index` of `item`, whose own binding is `b`.
    Binding bind_child(const ItemSource &src, ItemId item, const Binding &b,
                       std::size_t index) const;

    // All children at once (one alignment for the lot).
    // Only the first `limit` children are bound when there are more.
    std::vector<Binding> bind_children(const ItemSource &src, ItemId item, const Binding &b,
                                       std::size_t limit = SIZE_MAX) const;

    // The type an OCTET STRING or BIT STRING item holds an encoding of, or no_type.
    TypeId contained_type(const Binding &b) const;

    // The first item dumped from the content of `wrapper` checked against the contained type.
    Binding bind_contained(const ItemSource &src, ItemId item, const Binding &wrapper) const;

    // Named numbers ("v3", "keyCompromise") and named bits ("digitalSignature,
    // keyCertSign"); empty when the type names none or the value is not named.
    std::string value_text(const ItemSource &src, ItemId item, const Binding &b) const;

    // A walk of at most `budget` items (SEQUENCE OF / SET OF: a sample of
    // elements) scoring how well the tree fits `type`.
    Fit measure(const ItemSource &src, ItemId root, TypeId type, std::size_t budget = 4096) const;

    // The best fitting of `candidates` (most items bound, then fewest not
    // bound, then the earlier candidate); Fit::type is no_type when none fits.
    Fit guess(const ItemSource &src, ItemId root, const std::vector<TypeId> &candidates,
              std::size_t budget = 4096) const;

    // Named types by name (Schema::find_type); names not found are left out.
    std::vector<TypeId> types_named(const std::vector<std::string> &names) const;

  private:
    std::shared_ptr<const Schema> schema_;

    bool advance(const ItemSource &src, ItemId item, Cursor c, const std::string &relation,
                 Binding &b) const;
    TypeId resolve_open(const Type &t, const std::string &relation) const;
    std::string_view name_inside(TypeId id, const std::string &relation) const;
    struct Alignment {
        std::vector<std::int32_t> component_of;  // per child, -1 unbound; children after it unbound
        std::size_t missing = 0;                 // mandatory components without an item
    };
    Alignment align(const ItemSource &src, ItemId item, const Type &t, std::size_t upto) const;
    std::string relation_for(const ItemSource &src, ItemId item, const Binding &b, const Type &t,
                             const Alignment &a, std::size_t component) const;
    Binding bind_component(const ItemSource &src, ItemId item, const Binding &b, const Type &t,
                           const Alignment &a, std::size_t index) const;
};

}  // namespace varnel::schema
