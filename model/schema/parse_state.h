// What the reader collects besides type nodes, for the linker: imports,
// information-object classes, objects, object sets and OID values as written.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/schema/schema.h"

namespace varnel::schema::detail {

// One arc of an OID value as written: "iso(1)", "1", "id-pkix" (a reference
// when first, else a named arc known by name only).
struct OidArc {
    std::string name;
    std::optional<std::uint64_t> number;
};

struct OidValue {
    std::vector<OidArc> arcs;  // "{ ... }"; a single named arc alone is a reference
    SourcePos pos;
    bool valid = false;
};

// An element of a class's WITH SYNTAX list.
struct SyntaxElement {
    enum class Kind : std::uint8_t { literal, field, group } kind = Kind::literal;
    std::string text;                  // literal word, or "&field"
    std::vector<SyntaxElement> group;  // optional group
};

struct ClassField {
    std::string name;             // "&id", "&Type"
    bool type_field = false;      // "&Type" without a type: an open type
    std::uint32_t universal = 0;  // a value field of a built-in universal type
    bool unique = false;
};

struct ClassDef {
    std::string name;
    std::string module;
    std::vector<ClassField> fields;
    std::vector<SyntaxElement> syntax;  // empty: the default syntax only
    SourcePos pos;
    std::string alias_of;  // "A ::= TYPE-IDENTIFIER"
    const ClassField *field(const std::string &n) const {
        for (const auto &f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    // The field holding the object's identifier: the unique OID field, else the first OID field.
    const ClassField *id_field() const;
};

struct ObjectDef {
    std::string class_name;
    SourcePos pos;
    std::map<std::string, TypeId> types;     // type fields
    std::map<std::string, OidValue> values;  // value fields read as OIDs
};

struct ObjectSetDef {
    std::string class_name;
    SourcePos pos;
    std::vector<ObjectDef> objects;  // written inline
    std::vector<std::pair<std::string, SourcePos>> object_refs;
    std::vector<std::pair<std::string, SourcePos>> set_refs;
};

struct Import {
    std::string symbol;
    std::string module;
    SourcePos pos;
};

struct ModuleState {
    std::vector<Import> imports;
    std::map<std::string, ObjectDef> objects;
    std::map<std::string, ObjectSetDef> object_sets;
    std::map<std::string, OidValue> oid_values;
    std::map<std::string, std::int64_t> integers;
};

struct ParseState {
    Schema schema;
    std::vector<ModuleState> modules;         // parallel to schema.modules
    std::map<std::string, ClassDef> classes;  // by name, over all modules (first one wins)
    std::vector<Diagnostic> diagnostics;
    Limits limits;
    bool failed = false;
    // Types whose innermost tag took the module's IMPLICIT default: explicit
    // after all when the tagged type is a CHOICE or an open type (X.680 31.2.7).
    std::vector<TypeId> pending_default;
    // Sequences and sets with COMPONENTS OF (a component without a name).
    std::vector<TypeId> components_of;

    void error(const SourcePos &pos, std::string message);
};

// Reads every source into state (classes first, so that an object may use the
// syntax of a class defined later or in another source).
void parse_sources(ParseState &state, const std::vector<SourceText> &sources);
void link_schema(ParseState &state);

}  // namespace varnel::schema::detail
