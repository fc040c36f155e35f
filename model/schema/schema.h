// ASN.1 definitions read from text: the types of a set of modules, linked and
// ready for matching.
//
// A Schema is built once from a list of source texts (build_schema) and is
// immutable afterwards; the matcher and its callers share it through a
// shared_ptr. Adding a user's module means building a new Schema from the old
// sources plus the new one and keeping the old Schema when the new one fails.
//
// Type nodes live in one vector and refer to each other by TypeId. A node is
// either a named type assignment ("TBSCertificate ::= SEQUENCE {...}") or an
// anonymous type written inside another one ("[0] EXPLICIT Version").
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnel::schema {

using TypeId = std::uint32_t;
inline constexpr TypeId no_type = 0xFFFFFFFFu;

enum class TagClass : std::uint8_t { universal = 0, application = 1, context = 2, private_ = 3 };

struct Tag {
    TagClass cls = TagClass::universal;
    std::uint32_t number = 0;
    friend bool operator==(const Tag &, const Tag &) = default;
};

// One tag written before a type: "[APPLICATION 3] IMPLICIT". Whether a tag is
// explicit is decided when reading, from the word written and the module's
// tagging default (X.680 31.2.7: a tag on a CHOICE or an open type is always
// explicit).
struct TagStep {
    Tag tag;
    bool explicit_ = true;
};

// Universal tag numbers (X.680 8.4).
namespace universal {
inline constexpr std::uint32_t boolean = 1, integer = 2, bit_string = 3, octet_string = 4, null = 5,
                               object_identifier = 6, object_descriptor = 7, external = 8, real = 9,
                               enumerated = 10, embedded_pdv = 11, utf8_string = 12,
                               relative_oid = 13, time = 14, sequence = 16, set = 17,
                               numeric_string = 18, printable_string = 19, teletex_string = 20,
                               videotex_string = 21, ia5_string = 22, utc_time = 23,
                               generalized_time = 24, graphic_string = 25, visible_string = 26,
                               general_string = 27, universal_string = 28, character_string = 29,
                               bmp_string = 30, date = 31, time_of_day = 32, date_time = 33,
                               duration = 34;
}

enum class Kind : std::uint8_t {
    builtin,  // a universal type without components: `universal` holds its tag number
    sequence,
    set,
    sequence_of,
    set_of,
    choice,
    reference,    // another type: `target`
    open,         // ANY, ANY DEFINED BY, CLASS.&Type: chosen by an OID through `table`
    field_value,  // CLASS.&field as written; replaced while linking
};

// A number named in a type: named numbers of INTEGER, items of ENUMERATED,
// named bits of BIT STRING.
struct NamedNumber {
    std::string name;
    std::int64_t value = 0;
};

// A value as written after DEFAULT (kept for the DER check of encoded defaults).
struct Value {
    enum class Form : std::uint8_t { none, boolean, integer, identifier, other };
    Form form = Form::none;
    bool boolean = false;
    std::int64_t integer = 0;
    std::string text;  // the identifier, or the value's text as written
};

struct Component {
    std::string name;
    TypeId type = no_type;
    bool optional = false;  // OPTIONAL, DEFAULT, or an extension addition
    bool has_default = false;
    bool extension_addition = false;
    Value default_value;
};

struct SourcePos {
    std::uint32_t file = 0;  // index into Schema::files
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

// A path from the component holding an open type to the component holding its
// OID ("@algorithm.algorithm": {"algorithm", "algorithm"}).
using RelationPath = std::vector<std::string>;

struct Type {
    Kind kind = Kind::builtin;
    std::string name;          // the assigned name, empty for an anonymous type
    std::uint32_t module = 0;  // index into Schema::modules
    SourcePos pos;
    std::vector<TagStep> tags;          // outermost first
    std::uint32_t universal = 0;        // Kind::builtin: the universal tag number
    std::vector<Component> components;  // sequence, set, choice
    bool extensible = false;
    TypeId element = no_type;          // sequence_of, set_of
    std::string element_name;          // "SEQUENCE OF name Type"
    TypeId target = no_type;           // reference (linked)
    std::string ref_module, ref_name;  // reference as written
    std::vector<NamedNumber> named;    // INTEGER, ENUMERATED, BIT STRING
    std::string constraint;            // constraints as written, not enforced
    TypeId contains = no_type;         // OCTET STRING / BIT STRING (CONTAINING T)
    // open: the table that chooses the type, and where its key is.
    std::int32_t table = -1;                         // index into Schema::tables; -1 = every table
    RelationPath relation;                           // empty: no key is known (plain ANY)
    std::string class_name, field_name, object_set;  // as written (open, field_value)
    // For each component of a sequence or set, the component (index) whose
    // value chooses an open type inside it, and the rest of the path, or -1.
    std::vector<std::int32_t> relation_source;
    std::vector<RelationPath> relation_rest;
    // The tags an encoding of this type can start with; first_any: any tag
    // (an untagged open type, or a CHOICE with one).
    std::vector<Tag> first;
    bool first_any = false;
};

// "this OID -> this type" for one object set and one type field of its class.
struct Table {
    std::string name;                                // "Module.SetName.&Field"
    std::unordered_map<std::string, TypeId> by_oid;  // OID content octets -> type
};

struct Module {
    std::string name;
    std::uint32_t file = 0;
    SourcePos pos;
    enum class Tagging : std::uint8_t {
        explicit_,
        implicit,
        automatic
    } tagging = Tagging::explicit_;
    std::map<std::string, TypeId> types;                     // type assignments
    std::map<std::string, std::vector<std::uint64_t>> oids;  // OID value assignments (linked)
};

struct Diagnostic {
    std::string file;
    std::uint32_t line = 0;    // 1-based; 0 when the message concerns the whole file
    std::uint32_t column = 0;  // 1-based
    std::string message;
    // "file:line:column: message"
    std::string text() const;
};

struct SourceText {
    std::string name;  // shown in diagnostics
    std::string text;
};

struct Schema {
    std::vector<std::string> files;
    std::vector<Module> modules;
    std::vector<Type> types;
    std::vector<Table> tables;
    // OID content octets -> type over every table, for ANY DEFINED BY.
    std::unordered_map<std::string, TypeId> any_table;

    const Type &type(TypeId id) const { return types[id]; }
    // A type assignment by name; "Module.Name" or a name unique over all modules.
    TypeId find_type(std::string_view name) const;
    // Every named type, "Module.Name" -> id, for a "decode as" list.
    std::vector<std::pair<std::string, TypeId>> named_types() const;
    // Every OID value assignment: name and arcs.
    std::vector<std::pair<std::string, std::vector<std::uint64_t>>> oid_values() const;
    // The name shown for a type: its assigned name, else the name of the type it
    // refers to, else the built-in notation ("INTEGER", "SEQUENCE OF").
    std::string_view display_name(TypeId id) const;
};

// Limits on what build_schema reads.
struct Limits {
    std::size_t max_file_bytes = 4u << 20;
    std::size_t max_total_bytes = 32u << 20;
    std::size_t max_types = 1u << 20;
    int max_nesting = 64;  // nested types, braces, parentheses
};

struct BuildResult {
    std::shared_ptr<const Schema> schema;  // null when any diagnostic is an error
    std::vector<Diagnostic> diagnostics;
};

// Reads and links all sources together (IMPORTS may refer across them).
BuildResult build_schema(const std::vector<SourceText> &sources, const Limits &limits = {});

// Encodes OID arcs as the content octets of an OBJECT IDENTIFIER (X.690 8.19);
// empty when the arcs cannot be encoded.
std::string encode_oid(const std::vector<std::uint64_t> &arcs);

}  // namespace varnel::schema
