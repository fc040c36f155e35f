// Linking: references resolved across modules, OID values computed, open
// types turned into tables, COMPONENTS OF expanded, cycles reported.
#include <algorithm>
#include <functional>
#include <set>

#include "model/schema/parse_state.h"

namespace varnel::schema::detail {

namespace {

constexpr int max_import_depth = 16;
// Longest chain of definitions followed while linking (types referring to
// types, OID values built on OID values, COMPONENTS OF): deeper chains are
// reported, not followed, so that hostile input cannot exhaust the stack.
constexpr int max_link_depth = 1000;

class Linker {
  public:
    explicit Linker(ParseState &st) : st_(st), s_(st.schema) {}

    void run() {
        check_imports();
        resolve_references();
        resolve_oid_values();
        resolve_fields();
        build_any_table();
        check_reference_cycles();
        if (st_.failed) return;  // the steps below follow references
        decide_default_tags();
        expand_components_of();
        compute_first_tags();
        compute_relations();
    }

  private:
    ParseState &st_;
    Schema &s_;
    std::map<std::string, std::int32_t> table_index_;
    // Set when a chain of definitions was too long: the build fails, and the
    // steps that follow chains stop at once instead of walking them again.
    bool gave_up_ = false;

    int find_module(const std::string &name) const {
        for (std::size_t k = 0; k < s_.modules.size(); ++k)
            if (s_.modules[k].name == name) return static_cast<int>(k);
        return -1;
    }

    // Where `name` is defined as seen from module m: the defining module, or
    // -1. `has` tells whether a module defines it itself.
    int defining_module(int m, const std::string &name, const std::function<bool(int)> &has,
                        int depth = 0) const {
        if (m < 0 || depth > max_import_depth) return -1;
        if (has(m)) return m;
        for (const auto &imp : st_.modules[m].imports) {
            if (imp.symbol != name) continue;
            return defining_module(find_module(imp.module), name, has, depth + 1);
        }
        return -1;
    }

    // "Module.name" or "name" as seen from module m.
    std::pair<int, std::string> split(int m, const std::string &ref) const {
        auto dot = ref.find('.');
        if (dot == std::string::npos) return {m, ref};
        return {find_module(ref.substr(0, dot)), ref.substr(dot + 1)};
    }

    TypeId lookup_type(int m, const std::string &name) const {
        int d =
            defining_module(m, name, [&](int k) { return s_.modules[k].types.count(name) > 0; });
        return d < 0 ? no_type : s_.modules[d].types.at(name);
    }

    void check_imports() {
        for (std::size_t m = 0; m < st_.modules.size(); ++m) {
            for (const auto &imp : st_.modules[m].imports) {
                int from = find_module(imp.module);
                if (from < 0) {
                    st_.error(imp.pos, "module " + imp.module + " is not known (importing " +
                                           imp.symbol + ")");
                    continue;
                }
                if (!defines(from, imp.symbol, 0))
                    st_.error(imp.pos, imp.symbol + " is not defined in module " + imp.module);
            }
        }
    }

    bool defines(int m, const std::string &name, int depth) const {
        if (m < 0 || depth > max_import_depth) return false;
        const auto &ms = st_.modules[m];
        if (s_.modules[m].types.count(name) || ms.oid_values.count(name) ||
            ms.objects.count(name) || ms.object_sets.count(name) || ms.integers.count(name) ||
            st_.classes.count(name))
            return true;
        // a value of another type, not kept: assume it is there when written as a value
        for (const auto &imp : ms.imports)
            if (imp.symbol == name) return defines(find_module(imp.module), name, depth + 1);
        return false;
    }

    void resolve_references() {
        for (TypeId id = 0; id < s_.types.size(); ++id) {
            Type &t = s_.types[id];
            if (t.kind != Kind::reference || t.target != no_type) continue;
            int m = static_cast<int>(t.module);
            if (!t.ref_module.empty()) {
                m = find_module(t.ref_module);
                if (m < 0) {
                    st_.error(t.pos, "module " + t.ref_module + " is not known");
                    continue;
                }
            }
            t.target = lookup_type(m, t.ref_name);
            if (t.target == no_type) {
                std::string what =
                    st_.classes.count(t.ref_name) ? " is a class, not a type" : " is not defined";
                st_.error(t.pos,
                          (t.ref_module.empty() ? "" : t.ref_module + ".") + t.ref_name + what);
            }
        }
    }

    // ---- OID values

    struct OidKey {
        int module;
        std::string name;
        bool operator<(const OidKey &o) const {
            return std::tie(module, name) < std::tie(o.module, o.name);
        }
    };
    std::map<OidKey, std::vector<std::uint64_t>> oid_done_;
    std::set<OidKey> oid_busy_;
    std::set<OidKey> oid_failed_;

    static std::optional<std::uint64_t> root_arc(const std::string &n) {
        if (n == "itu-t" || n == "ccitt") return 0;
        if (n == "iso") return 1;
        if (n == "joint-iso-itu-t" || n == "joint-iso-ccitt") return 2;
        return std::nullopt;
    }
    static std::optional<std::uint64_t> second_arc(std::uint64_t root, const std::string &n) {
        if (root == 1) {
            if (n == "standard") return 0;
            if (n == "registration-authority") return 1;
            if (n == "member-body") return 2;
            if (n == "identified-organization") return 3;
        } else if (root == 0) {
            if (n == "recommendation") return 0;
            if (n == "question") return 1;
            if (n == "administration") return 2;
            if (n == "network-operator") return 3;
            if (n == "identified-organization") return 4;
        }
        return std::nullopt;
    }

    // The arcs of a named OID value seen from module m; nullopt after an error.
    std::optional<std::vector<std::uint64_t>> oid_by_name(int m, const std::string &ref,
                                                          const SourcePos &at) {
        const auto name_ref = split(m, ref);
        const int mm = name_ref.first;
        const std::string &name = name_ref.second;
        int d = defining_module(mm, name,
                                [&](int k) { return st_.modules[k].oid_values.count(name) > 0; });
        if (d < 0) {
            st_.error(at, ref + " is not a known OBJECT IDENTIFIER value");
            return std::nullopt;
        }
        OidKey key{d, name};
        if (auto it = oid_done_.find(key); it != oid_done_.end()) return it->second;
        if (gave_up_ || oid_failed_.count(key)) return std::nullopt;
        if (oid_busy_.count(key)) {
            st_.error(at, "OBJECT IDENTIFIER value " + name + " is defined in terms of itself");
            return std::nullopt;
        }
        if (oid_busy_.size() > static_cast<std::size_t>(max_link_depth)) {
            st_.error(at, "OBJECT IDENTIFIER values nested too deeply at " + name);
            gave_up_ = true;
            return std::nullopt;
        }
        oid_busy_.insert(key);
        auto arcs = oid_arcs(d, st_.modules[d].oid_values.at(name));
        oid_busy_.erase(key);
        if (arcs)
            oid_done_[key] = *arcs;
        else
            oid_failed_.insert(key);
        return arcs;
    }

    std::optional<std::vector<std::uint64_t>> oid_arcs(int m, const OidValue &v) {
        std::vector<std::uint64_t> out;
        for (std::size_t k = 0; k < v.arcs.size(); ++k) {
            const OidArc &a = v.arcs[k];
            if (a.number) {
                out.push_back(*a.number);
                continue;
            }
            if (k == 0) {
                if (auto r = root_arc(a.name); r && v.arcs.size() > 1) {
                    out.push_back(*r);
                    continue;
                }
                auto arcs = oid_by_name(m, a.name, v.pos);
                if (!arcs) return std::nullopt;
                out = *arcs;
                continue;
            }
            if (k == 1 && out.size() == 1) {
                if (auto r = second_arc(out[0], a.name)) {
                    out.push_back(*r);
                    continue;
                }
            }
            auto it = st_.modules[m].integers.find(a.name);
            if (it != st_.modules[m].integers.end() && it->second >= 0) {
                out.push_back(static_cast<std::uint64_t>(it->second));
                continue;
            }
            st_.error(v.pos, "arc " + a.name + " has no number");
            return std::nullopt;
        }
        if (out.size() > 128) {
            st_.error(v.pos, "OBJECT IDENTIFIER value too long");
            return std::nullopt;
        }
        return out;
    }

    void resolve_oid_values() {
        for (std::size_t m = 0; m < st_.modules.size(); ++m) {
            for (const auto &[name, v] : st_.modules[m].oid_values) {
                auto arcs = oid_by_name(static_cast<int>(m), name, v.pos);
                if (arcs) s_.modules[m].oids[name] = *arcs;
            }
        }
    }

    // ---- information objects

    using Found = std::vector<std::pair<const ObjectDef *, int>>;  // object, its module

    void collect_set(int m, const std::string &ref, const SourcePos &at, Found &out,
                     std::set<std::pair<int, std::string>> &seen, int depth) {
        const auto name_ref = split(m, ref);
        const int mm = name_ref.first;
        const std::string &name = name_ref.second;
        int d = defining_module(mm, name,
                                [&](int k) { return st_.modules[k].object_sets.count(name) > 0; });
        if (d < 0) {
            st_.error(at, ref + " is not a known object set");
            return;
        }
        if (!seen.insert({d, name}).second) return;
        if (depth > max_import_depth * 4) {
            st_.error(at, "object sets nested too deeply");
            return;
        }
        const ObjectSetDef &set = st_.modules[d].object_sets.at(name);
        for (const auto &o : set.objects) out.emplace_back(&o, d);
        for (const auto &[r, p] : set.object_refs) {
            const auto oname_ref = split(d, r);
            const int om = oname_ref.first;
            const std::string &oname = oname_ref.second;
            int od = defining_module(
                om, oname, [&](int k) { return st_.modules[k].objects.count(oname) > 0; });
            if (od < 0) {
                st_.error(p, r + " is not a known information object");
                continue;
            }
            out.emplace_back(&st_.modules[od].objects.at(oname), od);
        }
        for (const auto &[r, p] : set.set_refs) collect_set(d, r, p, out, seen, depth + 1);
    }

    // The table of `field` over object set `set` as seen from module m, or -1.
    std::int32_t table_for(int m, const std::string &set, const std::string &field,
                           const SourcePos &at) {
        const auto name_ref = split(m, set);
        const int mm = name_ref.first;
        const std::string &name = name_ref.second;
        int d = defining_module(mm, name,
                                [&](int k) { return st_.modules[k].object_sets.count(name) > 0; });
        if (d < 0) {
            st_.error(at, set + " is not a known object set");
            return -1;
        }
        std::string key = s_.modules[d].name + "." + name + "." + field;
        if (auto it = table_index_.find(key); it != table_index_.end()) return it->second;
        Table table;
        table.name = key;
        Found objects;
        std::set<std::pair<int, std::string>> seen;
        collect_set(d, name, at, objects, seen, 0);
        for (const auto &[o, om] : objects) {
            auto cls = st_.classes.find(o->class_name);
            if (cls == st_.classes.end()) continue;
            const ClassField *idf = cls->second.id_field();
            if (idf == nullptr) {
                st_.error(o->pos, "class " + o->class_name + " has no OBJECT IDENTIFIER field");
                break;
            }
            auto v = o->values.find(idf->name);
            auto ty = o->types.find(field);
            if (v == o->values.end() || ty == o->types.end()) continue;
            auto arcs = oid_arcs(om, v->second);
            if (!arcs) continue;
            std::string enc = encode_oid(*arcs);
            if (!enc.empty()) table.by_oid.emplace(std::move(enc), ty->second);
        }
        s_.tables.push_back(std::move(table));
        auto index = static_cast<std::int32_t>(s_.tables.size() - 1);
        table_index_[key] = index;
        return index;
    }

    void resolve_fields() {
        for (TypeId id = 0; id < s_.types.size(); ++id) {
            if (s_.types[id].kind != Kind::field_value) continue;
            Type &t = s_.types[id];
            auto cls = st_.classes.find(t.class_name);
            if (cls == st_.classes.end()) {
                st_.error(t.pos, t.class_name + " is not a known class");
                continue;
            }
            const ClassField *f = cls->second.field(t.field_name);
            if (f == nullptr) {
                st_.error(t.pos, "class " + t.class_name + " has no field " + t.field_name);
                continue;
            }
            if (f->type_field) {
                t.kind = Kind::open;
                if (!t.object_set.empty()) {
                    SourcePos at = t.pos;
                    std::string set = t.object_set, field = t.field_name;
                    std::int32_t table = table_for(static_cast<int>(t.module), set, field, at);
                    s_.types[id].table = table;
                }
            } else if (f->universal != 0) {
                t.kind = Kind::builtin;
                t.universal = f->universal;
            } else {
                t.kind = Kind::open;  // a value of a type this reader does not follow
                t.relation.clear();
            }
        }
    }

    void build_any_table() {
        for (std::size_t m = 0; m < st_.modules.size(); ++m) {
            for (const auto &[name, set] : st_.modules[m].object_sets) {
                auto cls = st_.classes.find(set.class_name);
                if (cls == st_.classes.end()) {
                    st_.error(set.pos, set.class_name + " is not a known class");
                    continue;
                }
                for (const auto &f : cls->second.fields) {
                    if (!f.type_field) continue;
                    std::int32_t t = table_for(static_cast<int>(m), name, f.name, set.pos);
                    if (t < 0) continue;
                    for (const auto &[oid, type] : s_.tables[t].by_oid)
                        s_.any_table.emplace(oid, type);
                }
            }
        }
    }

    // ---- structure

    // Reference chains that come back without a structured type in between.
    void check_reference_cycles() {
        std::vector<std::uint8_t> state(s_.types.size(), 0);  // 0 new, 1 on the walk, 2 done
        std::vector<TypeId> walk;
        for (TypeId start = 0; start < s_.types.size(); ++start) {
            walk.clear();
            TypeId id = start;
            while (id != no_type && state[id] == 0 && s_.types[id].kind == Kind::reference) {
                state[id] = 1;
                walk.push_back(id);
                id = s_.types[id].target;
            }
            if (id != no_type && state[id] == 1) {
                const Type &t = s_.types[id];
                std::string name = t.name.empty() ? t.ref_name : t.name;
                st_.error(t.pos, "type " + name + " is defined in terms of itself");
                for (TypeId w : walk) s_.types[w].target = no_type;
            }
            for (TypeId w : walk) state[w] = 2;
        }
    }

    // The type after a tag: following untagged references.
    TypeId untagged_base(TypeId id) const {
        for (int hops = 0; id != no_type && hops < 256; ++hops) {
            const Type &t = s_.types[id];
            if (t.kind != Kind::reference) return id;
            id = t.target;
            if (id != no_type && !s_.types[id].tags.empty()) return no_type;  // a tagged type
        }
        return no_type;
    }

    void decide_default_tags() {
        for (TypeId id : st_.pending_default) {
            Type &t = s_.types[id];
            if (t.tags.empty() || t.tags.back().explicit_) continue;
            Kind k = t.kind;
            if (k == Kind::reference) {
                TypeId b = untagged_base(t.target);
                if (!s_.types[t.target].tags.empty()) continue;
                if (b == no_type) continue;
                k = s_.types[b].kind;
            }
            if (k == Kind::choice || k == Kind::open) t.tags.back().explicit_ = true;
        }
    }

    void expand_components_of() {
        std::vector<std::uint8_t> state(s_.types.size(), 0);
        std::function<void(TypeId, int)> expand = [&](TypeId id, int depth) {
            if (state[id] == 2 || gave_up_) return;
            if (state[id] == 1) {
                st_.error(s_.types[id].pos, "COMPONENTS OF refers back to its own type");
                return;
            }
            if (depth > max_link_depth) {
                st_.error(s_.types[id].pos, "COMPONENTS OF nested too deeply");
                gave_up_ = true;
                return;
            }
            state[id] = 1;
            std::vector<Component> out;
            for (const Component &c : s_.types[id].components) {
                if (!c.name.empty()) {
                    out.push_back(c);
                    continue;
                }
                TypeId target = c.type;
                for (int hops = 0;
                     target != no_type && s_.types[target].kind == Kind::reference && hops < 256;
                     ++hops)
                    target = s_.types[target].target;
                if (target == no_type || s_.types[target].kind != s_.types[id].kind) {
                    st_.error(s_.types[c.type].pos, "COMPONENTS OF needs a type of the same kind");
                    continue;
                }
                if (std::find(st_.components_of.begin(), st_.components_of.end(), target) !=
                    st_.components_of.end())
                    expand(target, depth + 1);
                for (const Component &inner : s_.types[target].components)
                    if (!inner.extension_addition && !inner.name.empty()) out.push_back(inner);
            }
            s_.types[id].components = std::move(out);
            state[id] = 2;
        };
        for (TypeId id : st_.components_of) expand(id, 0);
    }

    void compute_first_tags() {
        std::vector<std::uint8_t> state(s_.types.size(), 0);
        std::function<void(TypeId, int)> first = [&](TypeId id, int depth) {
            Type &t = s_.types[id];
            if (state[id] == 2 || gave_up_) return;
            if (depth > max_link_depth) {
                st_.error(t.pos, "types refer to types too deeply");
                gave_up_ = true;
                return;
            }
            if (state[id] == 1) {
                st_.error(t.pos, "type " + (t.name.empty() ? t.ref_name : t.name) +
                                     " can begin with itself (a CHOICE without tags)");
                t.first_any = true;
                return;
            }
            state[id] = 1;
            std::vector<Tag> tags;
            bool any = false;
            if (!t.tags.empty()) {
                tags.push_back(t.tags.front().tag);
            } else {
                switch (t.kind) {
                    case Kind::builtin:
                        tags.push_back({TagClass::universal, t.universal});
                        break;
                    case Kind::sequence:
                    case Kind::sequence_of:
                        tags.push_back({TagClass::universal, universal::sequence});
                        break;
                    case Kind::set:
                    case Kind::set_of:
                        tags.push_back({TagClass::universal, universal::set});
                        break;
                    case Kind::open:
                    case Kind::field_value:
                        any = true;
                        break;
                    case Kind::reference:
                        if (t.target == no_type) {
                            any = true;
                        } else {
                            first(t.target, depth + 1);
                            tags = s_.types[t.target].first;
                            any = s_.types[t.target].first_any;
                        }
                        break;
                    case Kind::choice:
                        for (std::size_t k = 0; k < s_.types[id].components.size(); ++k) {
                            TypeId c = s_.types[id].components[k].type;
                            first(c, depth + 1);
                            const Type &ct = s_.types[c];
                            any = any || ct.first_any;
                            tags.insert(tags.end(), ct.first.begin(), ct.first.end());
                        }
                        break;
                }
            }
            Type &tt = s_.types[id];
            tt.first = std::move(tags);
            tt.first_any = tt.first_any || any;
            state[id] = 2;
        };
        for (TypeId id = 0; id < s_.types.size(); ++id) first(id, 0);
    }

    // Open types inside a component, without crossing a named type.
    void find_relation(TypeId id, RelationPath &out, int depth) const {
        if (id == no_type || depth > 32 || !out.empty()) return;
        const Type &t = s_.types[id];
        switch (t.kind) {
            case Kind::open:
                if (!t.relation.empty()) out = t.relation;
                return;
            case Kind::builtin:
                find_relation(t.contains, out, depth + 1);
                return;
            case Kind::sequence_of:
            case Kind::set_of:
                find_relation(t.element, out, depth + 1);
                return;
            case Kind::choice:
                for (const auto &c : t.components) find_relation(c.type, out, depth + 1);
                return;
            default:
                return;
        }
    }

    void compute_relations() {
        for (Type &t : s_.types) {
            if (t.kind != Kind::sequence && t.kind != Kind::set) continue;
            t.relation_source.assign(t.components.size(), -1);
            t.relation_rest.assign(t.components.size(), {});
            for (std::size_t i = 0; i < t.components.size(); ++i) {
                RelationPath path;
                find_relation(t.components[i].type, path, 0);
                if (path.empty()) continue;
                for (std::size_t j = 0; j < t.components.size(); ++j) {
                    if (j == i || t.components[j].name != path[0]) continue;
                    t.relation_source[i] = static_cast<std::int32_t>(j);
                    t.relation_rest[i].assign(path.begin() + 1, path.end());
                }
            }
        }
    }
};

}  // namespace

void link_schema(ParseState &state) {
    Linker(state).run();
}

}  // namespace varnel::schema::detail
