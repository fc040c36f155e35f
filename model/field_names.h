// Field names for a document's items: the ASN.1 definitions (built-in, and
// the user's modules) matched to the dump, item by item, on demand. No windows.
//
//   const FieldNames &names = doc.field_names();
//   names.labelFor(id)      // "serialNumber INTEGER" (the dump's label alone when unnamed)
//   names.fieldLine(id)     // "tbsCertificate: TBSCertificate"
//   names.namedValue(id)    // "v3", "digitalSignature, keyCertSign", "keyCompromise"
//   names.valueFor(id)      // the value column: named value or the engine's preview
//
// Nothing is matched when the document is loaded. The top-level type of a
// top-level item is guessed by structure (the definitions' top-level types,
// best fit wins) the first time one of its items is asked for; an item's binding
// is made from its parent's and kept, so the cost follows the items shown,
// not the items in the file (a million-entry CRL costs nothing until it is
// expanded). What does not fit stays unnamed.
//
// The tag of an item (class, number, constructed) is read from its
// identifier octets in the document's bytes at the item's offset; the dump's
// label is never parsed.
//
// A FieldNames refers to the store and the bytes of one load and goes with
// them (the Document drops it before a reload). Its cache is guarded, so it
// may be asked from more than one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/dump_store.h"
#include "model/schema/matcher.h"
#include "model/user_definitions.h"

namespace varnel {

// The dump store and the bytes its offsets refer to, as the matcher's item
// source. Item ids are node ids.
class DumpItemSource : public schema::ItemSource {
  public:
    DumpItemSource(const DumpStore &store, std::string_view bytes) : store_(store), bytes_(bytes) {}
    schema::ItemHeader header(schema::ItemId item) const override;
    std::size_t child_count(schema::ItemId item) const override;
    schema::ItemId child(schema::ItemId item, std::size_t index) const override;
    std::string content(schema::ItemId item, std::size_t max_bytes) const override;
    std::string_view bytes() const { return bytes_; }

  private:
    const DumpStore &store_;
    std::string_view bytes_;
};

class FieldNames {
  public:
    using NodeId = DumpStore::NodeId;

    // Named from `definitions` (the built-in ones when not given).
    FieldNames(const DumpStore &store, std::string_view bytes,
               std::shared_ptr<const Definitions> definitions = builtin_definitions());
    ~FieldNames();
    FieldNames(const FieldNames &) = delete;
    FieldNames &operator=(const FieldNames &) = delete;

    // The item's binding (made now when not made before); not valid() when
    // the item is unnamed.
    schema::Binding binding(NodeId id) const;

    // The field name (or the CHOICE alternative) shown before the label;
    // empty when the definitions name none.
    std::string fieldName(NodeId id) const;
    // Texts are UTF-8.
    // The tree label: "serialNumber INTEGER", or the dump's label alone.
    std::string labelFor(NodeId id) const;
    // "tbsCertificate: TBSCertificate", "Certificate" for a root; empty when unnamed.
    std::string fieldLine(NodeId id) const;
    // Named numbers and bits of the item's value; empty when none are named.
    std::string namedValue(NodeId id) const;
    // The value column: the named value where the engine's preview is a
    // bare number or bit string, the named value before the preview in
    // parentheses where it says more, else the preview alone; with the
    // item's meaning (item_meaning) where it has one.
    std::string valueFor(NodeId id) const;
    // The same three for a binding made elsewhere (a Walker's), so that a
    // walk over every item keeps no binding per item.
    std::string labelFor(NodeId id, const schema::Binding &b) const;
    std::string namedValue(NodeId id, const schema::Binding &b) const;
    std::string valueFor(NodeId id, const schema::Binding &b) const;

    // Where the definitions say that the item (an OCTET STRING or BIT
    // STRING without children, not tried before) holds the encoding of a
    // type: the range of the document's bytes that holds it (the content,
    // after the unused-bits octet of a BIT STRING). False otherwise.
    bool containedRange(NodeId id, std::uint64_t &begin, std::uint64_t &length) const;
    // The same for a binding made elsewhere (a Walker's).
    bool containedRange(NodeId id, const schema::Binding &b, std::uint64_t &begin,
                        std::uint64_t &length) const;
    // The definitions the names come from, and the bytes the items lie in.
    const schema::Schema &schema() const { return matcher_.schema(); }
    std::string_view bytes() const { return source_.bytes(); }

    // True when some field, alternative or type name of the definitions
    // holds `folded_needle` (ASCII lower case): a search for a name that no
    // definition has need not match anything.
    bool mayName(std::string_view folded_needle) const;

    // "Decode as": the item is bound as `type` whatever its parent or a
    // guess would make of it, and the items below it follow; no_type goes
    // back to that. Returns how well the item fits the type.
    schema::Fit decodeAs(NodeId id, schema::TypeId type);
    // The type the item was given, or no_type.
    schema::TypeId decodedAs(NodeId id) const;
    const Definitions &definitions() const { return *definitions_; }

    // Bindings for items visited in any order, best in dump order: keeps the
    // path from the top-level item down, not every item, so a walk over a
    // whole file costs one binding per item and no memory per item.
    class Walker {
      public:
        explicit Walker(const FieldNames &names) : names_(names) {}
        schema::Binding binding(NodeId id);

      private:
        struct Level {
            NodeId id;
            schema::Binding binding;
            std::vector<schema::Binding> children;  // bound together, when few
            bool children_bound = false;
        };
        const FieldNames &names_;
        std::vector<Level> path_;
        std::vector<NodeId> chain_;
    };

  private:
    friend class Walker;
    schema::Binding rootBinding(NodeId top) const;
    // A PEM block of the file: a top-level item of the loader's own (no
    // header octets) whose children are the block's top-level items.
    bool isBlock(NodeId id) const;
    // The items whose type is guessed: top-level items, and the items of a block.
    bool isRoot(NodeId id) const;
    schema::Binding bindLocked(NodeId id) const;
    schema::Binding childBinding(NodeId parent, const schema::Binding &pb, NodeId child) const;
    // The binding of an item given a type by "decode as" (keeping the field
    // name its parent gives it), else `usual`.
    schema::Binding decoded(NodeId id, schema::Binding usual) const;

    const DumpStore &store_;
    std::string_view bytes_;
    DumpItemSource source_;
    std::shared_ptr<const Definitions> definitions_;
    schema::Matcher matcher_;
    std::unordered_map<NodeId, schema::TypeId> decodedAs_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<NodeId, schema::Binding> cache_;
    mutable std::string names_;  // every name of the definitions, folded, '\n' between
};

}  // namespace varnel
