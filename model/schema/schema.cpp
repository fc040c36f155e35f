#include "model/schema/schema.h"

#include "model/schema/parse_state.h"

namespace varnel::schema {

std::string Diagnostic::text() const {
    std::string out = file;
    if (line > 0) out += ":" + std::to_string(line) + ":" + std::to_string(column);
    return out + ": " + message;
}

BuildResult build_schema(const std::vector<SourceText> &sources, const Limits &limits) {
    detail::ParseState state;
    state.limits = limits;
    detail::parse_sources(state, sources);
    detail::link_schema(state);  // also after a fault, to report every undefined name
    BuildResult result;
    result.diagnostics = std::move(state.diagnostics);
    if (!state.failed) result.schema = std::make_shared<const Schema>(std::move(state.schema));
    return result;
}

// X.690 8.19: the first two arcs share one subidentifier; each subidentifier
// is base 128, high bit set on all but its last octet.
std::string encode_oid(const std::vector<std::uint64_t> &arcs) {
    if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] > 39)) return {};
    if (arcs[1] > UINT64_MAX - 80) return {};
    std::string out;
    auto put = [&out](std::uint64_t v) {
        char buf[10];
        int n = 0;
        do {
            buf[n++] = static_cast<char>(v & 0x7F);
            v >>= 7;
        } while (v != 0);
        while (n > 0) {
            char c = buf[--n];
            if (n > 0) c = static_cast<char>(c | 0x80);
            out += c;
        }
    };
    put(arcs[0] * 40 + arcs[1]);
    for (std::size_t k = 2; k < arcs.size(); ++k) put(arcs[k]);
    return out;
}

TypeId Schema::find_type(std::string_view name) const {
    auto dot = name.find('.');
    if (dot != std::string_view::npos) {
        std::string_view mod = name.substr(0, dot);
        std::string rest(name.substr(dot + 1));
        for (const auto &m : modules) {
            if (m.name != mod) continue;
            auto it = m.types.find(rest);
            return it == m.types.end() ? no_type : it->second;
        }
        return no_type;
    }
    TypeId found = no_type;
    std::string key(name);
    for (const auto &m : modules) {
        auto it = m.types.find(key);
        if (it == m.types.end()) continue;
        if (found != no_type) return no_type;  // ambiguous
        found = it->second;
    }
    return found;
}

std::vector<std::pair<std::string, TypeId>> Schema::named_types() const {
    std::vector<std::pair<std::string, TypeId>> out;
    for (const auto &m : modules)
        for (const auto &[n, id] : m.types) out.emplace_back(m.name + "." + n, id);
    return out;
}

std::vector<std::pair<std::string, std::vector<std::uint64_t>>> Schema::oid_values() const {
    std::vector<std::pair<std::string, std::vector<std::uint64_t>>> out;
    for (const auto &m : modules)
        for (const auto &[n, arcs] : m.oids) out.emplace_back(n, arcs);
    return out;
}

namespace {

std::string_view universal_name(std::uint32_t u) {
    switch (u) {
        case universal::boolean:
            return "BOOLEAN";
        case universal::integer:
            return "INTEGER";
        case universal::bit_string:
            return "BIT STRING";
        case universal::octet_string:
            return "OCTET STRING";
        case universal::null:
            return "NULL";
        case universal::object_identifier:
            return "OBJECT IDENTIFIER";
        case universal::object_descriptor:
            return "ObjectDescriptor";
        case universal::external:
            return "EXTERNAL";
        case universal::real:
            return "REAL";
        case universal::enumerated:
            return "ENUMERATED";
        case universal::embedded_pdv:
            return "EMBEDDED PDV";
        case universal::utf8_string:
            return "UTF8String";
        case universal::relative_oid:
            return "RELATIVE-OID";
        case universal::time:
            return "TIME";
        case universal::numeric_string:
            return "NumericString";
        case universal::printable_string:
            return "PrintableString";
        case universal::teletex_string:
            return "TeletexString";
        case universal::videotex_string:
            return "VideotexString";
        case universal::ia5_string:
            return "IA5String";
        case universal::utc_time:
            return "UTCTime";
        case universal::generalized_time:
            return "GeneralizedTime";
        case universal::graphic_string:
            return "GraphicString";
        case universal::visible_string:
            return "VisibleString";
        case universal::general_string:
            return "GeneralString";
        case universal::universal_string:
            return "UniversalString";
        case universal::character_string:
            return "CHARACTER STRING";
        case universal::bmp_string:
            return "BMPString";
        case universal::date:
            return "DATE";
        case universal::time_of_day:
            return "TIME-OF-DAY";
        case universal::date_time:
            return "DATE-TIME";
        case universal::duration:
            return "DURATION";
        case 35:
            return "OID-IRI";
        case 36:
            return "RELATIVE-OID-IRI";
        default:
            return "?";
    }
}

}  // namespace

std::string_view Schema::display_name(TypeId id) const {
    for (int hops = 0; id != no_type && hops < 64; ++hops) {
        const Type &t = types[id];
        if (!t.name.empty()) return t.name;
        switch (t.kind) {
            case Kind::reference:
                id = t.target;
                continue;
            case Kind::builtin:
                return universal_name(t.universal);
            case Kind::sequence:
                return "SEQUENCE";
            case Kind::set:
                return "SET";
            case Kind::sequence_of:
                return "SEQUENCE OF";
            case Kind::set_of:
                return "SET OF";
            case Kind::choice:
                return "CHOICE";
            case Kind::open:
            case Kind::field_value:
                return "ANY";
        }
    }
    return {};
}

}  // namespace varnel::schema
