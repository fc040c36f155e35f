#include "model/schema/matcher.h"

#include <algorithm>
#include <optional>

namespace varnel::schema {

namespace {

constexpr int max_hops = 64;           // references and implicit tags followed for one item
constexpr std::size_t max_oid = 64;    // content octets read for an OID key
constexpr std::size_t max_named = 64;  // content octets read for named bits / numbers
constexpr std::size_t sampled_elements = 8;

bool has_tag(const Type &t, const ItemHeader &h) {
    if (t.first_any) return true;
    for (const Tag &tag : t.first)
        if (tag.cls == h.cls && tag.number == h.number) return true;
    return false;
}

}  // namespace

Matcher::Matcher(std::shared_ptr<const Schema> schema) : schema_(std::move(schema)) {}

TypeId Matcher::resolve_open(const Type &t, const std::string &relation) const {
    if (relation.empty() || t.relation.empty()) return no_type;
    const auto &table = t.table >= 0 ? schema_->tables[t.table].by_oid : schema_->any_table;
    auto it = table.find(relation);
    return it == table.end() ? no_type : it->second;
}

// Checks one item against a cursor (X.690 8.14: an explicit tag is a
// constructed wrapper; an implicit tag replaces the tag that follows it).
bool Matcher::advance(const ItemSource &src, ItemId item, Cursor c, const std::string &relation,
                      Binding &b) const {
    const Schema &s = *schema_;
    if (c.type == no_type) return false;
    const ItemHeader h = src.header(item);
    auto done = [&](TypeId base) {
        b.base = base;
        if (b.type_name.empty()) b.type_name = s.display_name(base);
        return true;
    };
    for (int hops = 0; hops < max_hops; ++hops) {
        const Type &t = s.types[c.type];
        if (b.type_name.empty() && !t.name.empty()) b.type_name = t.name;
        if (c.step < t.tags.size()) {
            const TagStep &step = t.tags[c.step];
            if (!c.tag_done && (h.cls != step.tag.cls || h.number != step.tag.number)) return false;
            if (step.explicit_) {
                if (!h.constructed) return false;
                b.wrapper = true;
                b.inner = {c.type, static_cast<std::uint16_t>(c.step + 1), false};
                if (b.type_name.empty()) b.type_name = name_inside(c.type, relation);
                return true;
            }
            ++c.step;
            c.tag_done = true;
            continue;
        }
        switch (t.kind) {
            case Kind::reference:
                if (t.target == no_type) return false;
                c = {t.target, 0, c.tag_done};
                continue;
            case Kind::open: {
                TypeId r = resolve_open(t, relation);
                if (r == no_type) return done(c.type);  // fits as an open type, unnamed inside
                c = {r, 0, c.tag_done};
                continue;
            }
            case Kind::choice: {
                if (c.tag_done) return false;  // a CHOICE is never tagged implicitly
                const Component *alt = nullptr;
                for (const Component &k : t.components)
                    if (has_tag(s.types[k.type], h)) {
                        alt = &k;
                        break;
                    }
                if (alt == nullptr) return false;
                b.alternative = alt->name;
                c = {alt->type, 0, false};
                continue;
            }
            case Kind::builtin:
                if (!c.tag_done && (h.cls != TagClass::universal || h.number != t.universal))
                    return false;
                return done(c.type);
            case Kind::sequence:
            case Kind::sequence_of:
            case Kind::set:
            case Kind::set_of: {
                const bool seq = t.kind == Kind::sequence || t.kind == Kind::sequence_of;
                const std::uint32_t u = seq ? universal::sequence : universal::set;
                if (!c.tag_done && (h.cls != TagClass::universal || h.number != u)) return false;
                if (!h.constructed) return false;
                return done(c.type);
            }
            case Kind::field_value:
                return false;
        }
    }
    return false;
}

// The name shown for a type, with an open type named by the type its OID chooses.
std::string_view Matcher::name_inside(TypeId id, const std::string &relation) const {
    for (int hops = 0; id != no_type && hops < max_hops; ++hops) {
        const Type &t = schema_->types[id];
        if (!t.name.empty()) return t.name;
        if (t.kind == Kind::reference) {
            id = t.target;
        } else if (t.kind == Kind::open) {
            TypeId r = resolve_open(t, relation);
            if (r == no_type) break;
            id = r;
        } else {
            break;
        }
    }
    return schema_->display_name(id);
}

Binding Matcher::bind(const ItemSource &src, ItemId item, TypeId type) const {
    Binding b;
    b.declared = type;
    if (type == no_type || type >= schema_->types.size() ||
        !advance(src, item, {type, 0, false}, {}, b))
        return {};
    return b;
}

Matcher::Alignment Matcher::align(const ItemSource &src, ItemId item, const Type &t,
                                  std::size_t upto) const {
    Alignment a;
    const std::size_t n = src.child_count(item);
    const auto &comps = t.components;
    if (t.kind == Kind::set) {
        // X.690 8.11: any order; each child goes to the component with its tag.
        std::vector<bool> used(comps.size(), false);
        const std::size_t limit = std::min(n, std::max(upto + 1, comps.size()));
        for (std::size_t i = 0; i < limit; ++i) {
            const ItemHeader h = src.header(src.child(item, i));
            std::int32_t found = -1;
            for (std::size_t k = 0; k < comps.size() && found < 0; ++k)
                if (!used[k] && has_tag(schema_->types[comps[k].type], h))
                    found = static_cast<std::int32_t>(k);
            if (found >= 0) used[found] = true;
            a.component_of.push_back(found);
        }
        for (std::size_t k = 0; k < comps.size(); ++k)
            if (!used[k] && !comps[k].optional) ++a.missing;
        return a;
    }
    // X.690 8.9: in order; an OPTIONAL or DEFAULT component may be absent.
    std::size_t ci = 0;
    for (std::size_t i = 0; i < n && ci < comps.size();) {
        const ItemHeader h = src.header(src.child(item, i));
        if (has_tag(schema_->types[comps[ci].type], h)) {
            a.component_of.push_back(static_cast<std::int32_t>(ci));
            ++ci;
            ++i;
        } else if (comps[ci].optional) {
            ++ci;
        } else {
            break;
        }
    }
    for (; ci < comps.size(); ++ci)
        if (!comps[ci].optional) ++a.missing;
    return a;
}

// The OID content octets that choose the open types inside `component`.
std::string Matcher::relation_for(const ItemSource &src, ItemId item, const Binding &b,
                                  const Type &t, const Alignment &a, std::size_t component) const {
    if (component >= t.relation_source.size() || t.relation_source[component] < 0)
        return b.relation;
    const auto source = t.relation_source[component];
    for (std::size_t i = 0; i < a.component_of.size(); ++i) {
        if (a.component_of[i] != source) continue;
        ItemId at = src.child(item, i);
        Binding ab;
        ab.declared = t.components[source].type;
        if (!advance(src, at, {ab.declared, 0, false}, b.relation, ab)) return {};
        for (const std::string &name : t.relation_rest[component]) {
            // descend through explicit tags, then to the named component
            for (int k = 0; ab.wrapper && k < max_hops; ++k) {
                if (src.child_count(at) == 0) return {};
                at = src.child(at, 0);
                Binding inner;
                if (!advance(src, at, ab.inner, b.relation, inner)) return {};
                ab = inner;
            }
            bool found = false;
            const std::size_t n = src.child_count(at);
            const Type &st = schema_->types[ab.base];
            if (st.kind != Kind::sequence && st.kind != Kind::set) return {};
            Alignment sa = align(src, at, st, n);
            for (std::size_t j = 0; j < sa.component_of.size() && !found; ++j) {
                if (sa.component_of[j] < 0 || st.components[sa.component_of[j]].name != name)
                    continue;
                Binding next;
                next.declared = st.components[sa.component_of[j]].type;
                at = src.child(at, j);
                if (!advance(src, at, {next.declared, 0, false}, b.relation, next)) return {};
                ab = next;
                found = true;
            }
            if (!found) return {};
        }
        for (int k = 0; ab.wrapper && k < max_hops; ++k) {
            if (src.child_count(at) == 0) return {};
            at = src.child(at, 0);
            Binding inner;
            if (!advance(src, at, ab.inner, b.relation, inner)) return {};
            ab = inner;
        }
        const ItemHeader h = src.header(at);
        if (h.cls != TagClass::universal || h.number != universal::object_identifier) return {};
        return src.content(at, max_oid);
    }
    return {};
}

Binding Matcher::bind_component(const ItemSource &src, ItemId item, const Binding &b, const Type &t,
                                const Alignment &a, std::size_t index) const {
    if (index >= a.component_of.size() || a.component_of[index] < 0) return {};
    const std::size_t k = static_cast<std::size_t>(a.component_of[index]);
    const Component &comp = t.components[k];
    Binding r;
    r.declared = comp.type;
    r.component = &comp;
    r.field = comp.name;
    std::string relation = relation_for(src, item, b, t, a, k);
    if (!advance(src, src.child(item, index), {comp.type, 0, false}, relation, r)) return {};
    r.relation = std::move(relation);
    return r;
}

Binding Matcher::bind_child(const ItemSource &src, ItemId item, const Binding &b,
                            std::size_t index) const {
    if (!b.valid() || index >= src.child_count(item)) return {};
    const ItemId child = src.child(item, index);
    Binding r;
    if (b.wrapper) {
        if (index != 0 || !advance(src, child, b.inner, b.relation, r)) return {};
        r.declared = b.inner.type;
        r.relation = b.relation;
        return r;
    }
    const Type &t = schema_->types[b.base];
    switch (t.kind) {
        case Kind::sequence:
        case Kind::set:
            return bind_component(src, item, b, t, align(src, item, t, index), index);
        case Kind::sequence_of:
        case Kind::set_of:
            r.declared = t.element;
            r.field = t.element_name;
            if (!advance(src, child, {t.element, 0, false}, b.relation, r)) return {};
            r.relation = b.relation;
            return r;
        case Kind::builtin:
            if (index != 0 || src.header(item).constructed) return {};
            return bind_contained(src, child, b);
        default:
            return {};
    }
}

std::vector<Binding> Matcher::bind_children(const ItemSource &src, ItemId item, const Binding &b,
                                            std::size_t limit) const {
    const std::size_t n = src.child_count(item);
    std::vector<Binding> out(std::min(n, limit));
    if (!b.valid() || out.empty()) return out;
    if (!b.wrapper) {
        const Type &t = schema_->types[b.base];
        if (t.kind == Kind::sequence || t.kind == Kind::set) {
            Alignment a = align(src, item, t, n);
            for (std::size_t i = 0; i < std::min(a.component_of.size(), out.size()); ++i)
                out[i] = bind_component(src, item, b, t, a, i);
            return out;
        }
    }
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = bind_child(src, item, b, i);
    return out;
}

TypeId Matcher::contained_type(const Binding &b) const {
    if (b.wrapper || b.base == no_type) return no_type;
    const Type &t = schema_->types[b.base];
    if (t.kind != Kind::builtin || t.contains == no_type) return no_type;
    // a CONTAINING an open type is chosen by the OID like the open type itself
    TypeId c = t.contains;
    for (int hops = 0; hops < max_hops && c != no_type; ++hops) {
        const Type &ct = schema_->types[c];
        if (ct.kind == Kind::open && ct.tags.empty()) {
            c = resolve_open(ct, b.relation);
            continue;
        }
        return c;
    }
    return no_type;
}

Binding Matcher::bind_contained(const ItemSource &src, ItemId item, const Binding &wrapper) const {
    TypeId c = contained_type(wrapper);
    if (c == no_type) return {};
    Binding r;
    r.declared = c;
    if (!advance(src, item, {c, 0, false}, wrapper.relation, r)) return {};
    r.relation = wrapper.relation;
    return r;
}

std::string Matcher::value_text(const ItemSource &src, ItemId item, const Binding &b) const {
    if (b.wrapper || b.base == no_type) return {};
    const Type &t = schema_->types[b.base];
    if (t.kind != Kind::builtin || t.named.empty()) return {};
    const ItemHeader h = src.header(item);
    if (h.constructed) return {};
    const std::string bytes = src.content(item, max_named);
    if (t.universal == universal::bit_string) {
        // X.690 8.6.2: the first octet counts the unused bits of the last one.
        if (bytes.empty() || bytes.size() != h.content_length) return {};
        const unsigned unused = static_cast<unsigned char>(bytes[0]);
        if (unused > 7) return {};
        const std::size_t bits = (bytes.size() - 1) * 8 - (bytes.size() > 1 ? unused : 0);
        std::string out;
        for (std::size_t bit = 0; bit < bits; ++bit) {
            const unsigned char octet = static_cast<unsigned char>(bytes[1 + bit / 8]);
            if (!(octet & (0x80u >> (bit % 8)))) continue;
            std::string name = "bit " + std::to_string(bit);
            for (const auto &n : t.named)
                if (n.value >= 0 && static_cast<std::size_t>(n.value) == bit) name = n.name;
            if (!out.empty()) out += ", ";
            out += name;
        }
        return out;
    }
    if (t.universal != universal::integer && t.universal != universal::enumerated) return {};
    // X.690 8.3: two's complement, at most 8 octets here.
    if (bytes.empty() || bytes.size() > 8 || bytes.size() != h.content_length) return {};
    std::uint64_t v = (static_cast<unsigned char>(bytes[0]) & 0x80) ? ~std::uint64_t{0} : 0;
    for (char c : bytes) v = (v << 8) | static_cast<unsigned char>(c);
    const auto value = static_cast<std::int64_t>(v);
    for (const auto &n : t.named)
        if (n.value == value) return n.name;
    return {};
}

Fit Matcher::measure(const ItemSource &src, ItemId root, TypeId type, std::size_t budget) const {
    Fit fit;
    fit.type = type;
    struct Step {
        ItemId item;
        Binding b;
        std::size_t rest = 0;  // unbound siblings after an unbound item, counted with it
    };
    std::vector<Step> stack;
    auto miss = [&](ItemId item) {
        ++fit.unmatched;
        if (!fit.has_unmatched) {
            fit.has_unmatched = true;
            fit.first_unmatched = item;
        }
    };
    Binding rb = bind(src, root, type);
    if (!rb.valid()) {
        miss(root);
        return fit;
    }
    stack.push_back({root, std::move(rb)});
    std::size_t visited = 0;
    while (!stack.empty() && visited < budget) {
        Step s = std::move(stack.back());
        stack.pop_back();
        if (!s.b.valid()) {
            miss(s.item);
            fit.unmatched += s.rest;
            continue;
        }
        ++visited;
        ++fit.matched;
        const std::size_t n = src.child_count(s.item);
        if (n == 0) {
            if (!s.b.wrapper && schema_->types[s.b.base].kind == Kind::sequence)
                fit.unmatched += align(src, s.item, schema_->types[s.b.base], 0).missing;
            continue;
        }
        std::vector<std::pair<ItemId, Binding>> kids;
        std::optional<Step> unbound_tail;  // children past a SEQUENCE's components
        const Type *t = s.b.wrapper ? nullptr : &schema_->types[s.b.base];
        if (t && (t->kind == Kind::sequence_of || t->kind == Kind::set_of) &&
            n > sampled_elements) {
            for (std::size_t i = 0; i < sampled_elements; ++i)
                kids.emplace_back(src.child(s.item, i), bind_child(src, s.item, s.b, i));
            kids.emplace_back(src.child(s.item, n - 1), bind_child(src, s.item, s.b, n - 1));
        } else {
            std::size_t bindable = n;
            if (t && (t->kind == Kind::sequence || t->kind == Kind::set)) {
                const Alignment a = align(src, s.item, *t, n);
                fit.unmatched += a.missing;
                // Children after the last one a SEQUENCE's components take
                // are all unbound: one step stands for them, however many.
                if (t->kind == Kind::sequence) bindable = a.component_of.size();
            }
            std::vector<Binding> bs = bind_children(src, s.item, s.b, bindable);
            for (std::size_t i = 0; i < bs.size(); ++i)
                kids.emplace_back(src.child(s.item, i), std::move(bs[i]));
            if (bs.size() < n)
                unbound_tail = Step{src.child(s.item, bs.size()), {}, n - bs.size() - 1};
        }
        if (unbound_tail) stack.push_back(std::move(*unbound_tail));
        // Unbound items wait on the stack too, so that the first one met is
        // the first in the file (depth first, siblings in order).
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.push_back({it->first, std::move(it->second)});
    }
    // Past the budget: unbound items still count.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->b.valid()) continue;
        miss(it->item);
        fit.unmatched += it->rest;
    }
    return fit;
}

Fit Matcher::guess(const ItemSource &src, ItemId root, const std::vector<TypeId> &candidates,
                   std::size_t budget) const {
    Fit best;
    for (TypeId type : candidates) {
        Fit f = measure(src, root, type, budget);
        if (!f.fits()) continue;
        if (!best.fits() || f.matched > best.matched ||
            (f.matched == best.matched && f.unmatched < best.unmatched))
            best = f;
    }
    if (!best.fits()) best.type = no_type;
    return best;
}

std::vector<TypeId> Matcher::types_named(const std::vector<std::string> &names) const {
    std::vector<TypeId> out;
    for (const auto &n : names) {
        TypeId id = schema_->find_type(n);
        if (id != no_type) out.push_back(id);
    }
    return out;
}

}  // namespace varnel::schema
