#include "model/field_names.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdint>

#include "model/dump_text.h"
#include "model/meanings.h"
#include "model/schema/builtin.h"
#include "model/value_preview.h"

namespace varnel {

namespace {

using schema::Binding;
using schema::ItemHeader;
using schema::TagClass;

// A tag no definition has: what an item whose identifier octets are not at
// hand is matched as.
ItemHeader unreadable_header() {
    ItemHeader h;
    h.cls = TagClass::private_;
    h.number = 0xFFFFFFFFu;
    return h;
}

// Children of an item bound together (one alignment for the lot) up to this
// count; beyond it (SEQUENCE OF with many elements) one at a time.
constexpr std::size_t kBindAllChildren = 64;

std::string folded(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The preview says no more than the named value: a bare number, a bit count
// or bits written out.
bool bare_value(const QString &preview) {
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+$"));
    static const QRegularExpression bits(QStringLiteral("^([0-9]+ unused bits?|'[01 ]*'B)$"));
    return number.match(preview).hasMatch() || bits.match(preview).hasMatch();
}

// An OID's dotted form goes beside the engine's arcs; an address, a key or
// an instant stands for the engine's octets or time text.
QString with_meaning(const QString &preview, const ItemMeaning &m) {
    switch (m.kind) {
        case ItemMeaning::Kind::none:
            return preview;
        case ItemMeaning::Kind::oid:
            if (preview.contains(m.text)) return preview;
            return preview.isEmpty() ? m.text
                                     : preview + QStringLiteral(" [") + m.text + QLatin1Char(']');
        case ItemMeaning::Kind::key:
            return preview.isEmpty() ? m.text
                                     : m.text + QStringLiteral(" (") + preview + QLatin1Char(')');
        case ItemMeaning::Kind::address:
        case ItemMeaning::Kind::time:
            return m.text;
    }
    return preview;
}

}  // namespace

// The identifier octets (X.690 8.1.2): class in bits 8-7, constructed in bit
// 6, the number in bits 5-1 or, for 31, in base-128 octets after it.
schema::ItemHeader DumpItemSource::header(schema::ItemId item) const {
    if (item >= store_.size()) return unreadable_header();
    const ItemRecord &r = store_.record(static_cast<DumpStore::NodeId>(item));
    const std::uint64_t at = static_cast<std::uint32_t>(r.offset);
    if (at >= bytes_.size()) return unreadable_header();
    ItemHeader h;
    const auto first = static_cast<unsigned char>(bytes_[at]);
    h.cls = static_cast<TagClass>(first >> 6);
    h.constructed = (first & 0x20) != 0;
    h.number = first & 0x1Fu;
    if (h.number == 0x1F) {
        std::uint64_t number = 0;
        std::uint64_t pos = at + 1;
        for (;;) {
            if (pos >= bytes_.size() || number > 0x01FFFFFF) return unreadable_header();
            const auto b = static_cast<unsigned char>(bytes_[pos++]);
            number = (number << 7) | (b & 0x7Fu);
            if (!(b & 0x80)) break;
        }
        h.number = static_cast<std::uint32_t>(number);
    }
    h.offset = at;
    h.header_length = static_cast<std::uint32_t>(std::max(r.header_length, 0));
    h.content_length = static_cast<std::uint64_t>(std::max(r.content_length, 0));
    return h;
}

std::size_t DumpItemSource::child_count(schema::ItemId item) const {
    return item < store_.size() ? store_.child_count(static_cast<DumpStore::NodeId>(item)) : 0;
}

schema::ItemId DumpItemSource::child(schema::ItemId item, std::size_t index) const {
    return store_.child(static_cast<DumpStore::NodeId>(item), index);
}

std::string DumpItemSource::content(schema::ItemId item, std::size_t max_bytes) const {
    if (item >= store_.size()) return {};
    const ItemRecord &r = store_.record(static_cast<DumpStore::NodeId>(item));
    const std::uint64_t begin = std::uint64_t(static_cast<std::uint32_t>(r.offset)) +
                                std::uint64_t(std::max(r.header_length, 0));
    if (begin >= bytes_.size()) return {};
    const std::uint64_t length = std::min<std::uint64_t>(
        {std::uint64_t(std::max(r.content_length, 0)), max_bytes, bytes_.size() - begin});
    return std::string(
        bytes_.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(length)));
}

FieldNames::FieldNames(const DumpStore &store, std::string_view bytes,
                       std::shared_ptr<const Definitions> definitions)
    : store_(store),
      bytes_(bytes),
      source_(store, bytes),
      definitions_(definitions ? std::move(definitions) : builtin_definitions()),
      matcher_(definitions_->schema) {}

FieldNames::~FieldNames() = default;

Binding FieldNames::rootBinding(NodeId top) const {
    // A guess that binds no more than it leaves (a lone SEQUENCE of unknown
    // items fits many a type) names nothing.
    const schema::Fit fit = matcher_.guess(source_, top, definitions_->top_level);
    if (fit.type == schema::no_type || fit.matched <= fit.unmatched) return {};
    return matcher_.bind(source_, top, fit.type);
}

bool FieldNames::isBlock(NodeId id) const {
    return store_.parent(id) == DumpStore::kNoNode && store_.record(id).header_length == 0;
}

bool FieldNames::isRoot(NodeId id) const {
    const NodeId parent = store_.parent(id);
    return parent == DumpStore::kNoNode ? !isBlock(id) : isBlock(parent);
}

// The binding of `child` from its parent's; small families are bound and
// kept together.
Binding FieldNames::childBinding(NodeId parent, const Binding &pb, NodeId child) const {
    if (!pb.valid()) {
        // Below an unnamed item nothing is named, unless given a type.
        return cache_.emplace(child, decoded(child, {})).first->second;
    }
    const std::size_t n = store_.child_count(parent);
    if (n <= kBindAllChildren) {
        std::vector<Binding> all = matcher_.bind_children(source_, parent, pb);
        Binding mine;
        all.resize(n);  // children the matcher left out are unnamed
        for (std::size_t k = 0; k < n; ++k) {
            const NodeId c = store_.child(parent, k);
            Binding b = decoded(c, std::move(all[k]));
            if (c == child) mine = b;
            cache_.emplace(c, std::move(b));
        }
        return mine;
    }
    Binding b = decoded(child, matcher_.bind_child(source_, parent, pb, store_.row(child)));
    cache_.emplace(child, b);
    return b;
}

Binding FieldNames::decoded(NodeId id, Binding usual) const {
    if (decodedAs_.empty()) return usual;
    const auto it = decodedAs_.find(id);
    if (it == decodedAs_.end()) return usual;
    Binding b = matcher_.bind(source_, id, it->second);
    if (b.valid() && usual.valid()) {
        b.field = usual.field;
        b.component = usual.component;
        b.declared = usual.declared;
    }
    return b;
}

schema::Fit FieldNames::decodeAs(NodeId id, schema::TypeId type) {
    std::lock_guard lock(mutex_);
    if (id >= store_.size()) return {};
    schema::Fit fit;
    if (type != schema::no_type && type < matcher_.schema().types.size()) {
        fit = matcher_.measure(source_, id, type);
        if (!fit.fits()) return fit;  // nothing of it would be named
        decodedAs_[id] = type;
    } else if (decodedAs_.erase(id) == 0) {
        return fit;
    }
    cache_.clear();  // the items below follow; bindings are made again as they are shown
    return fit;
}

schema::TypeId FieldNames::decodedAs(NodeId id) const {
    std::lock_guard lock(mutex_);
    const auto it = decodedAs_.find(id);
    return it == decodedAs_.end() ? schema::no_type : it->second;
}

Binding FieldNames::bindLocked(NodeId id) const {
    // Up to the nearest item already bound (or the top level), then down.
    std::vector<NodeId> chain;
    for (NodeId a = id; a != DumpStore::kNoNode; a = store_.parent(a)) {
        if (cache_.count(a)) break;
        chain.push_back(a);
    }
    if (chain.empty()) return cache_.at(id);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const NodeId node = *it;
        if (cache_.count(node)) continue;  // bound with a sibling above
        const NodeId parent = store_.parent(node);
        if (isRoot(node))  // no guess for an item given its type
            cache_.emplace(node, decodedAs_.count(node) ? decoded(node, {}) : rootBinding(node));
        else if (parent == DumpStore::kNoNode)
            cache_.emplace(node, decoded(node, {}));  // a block names nothing itself
        else
            childBinding(parent, cache_.at(parent), node);
    }
    return cache_.at(id);
}

Binding FieldNames::binding(NodeId id) const {
    if (id >= store_.size()) return {};
    std::lock_guard lock(mutex_);
    const auto it = cache_.find(id);
    if (it != cache_.end()) return it->second;
    return bindLocked(id);
}

std::string FieldNames::fieldName(NodeId id) const {
    const Binding b = binding(id);
    if (!b.valid()) return {};
    return std::string(b.field.empty() ? b.alternative : b.field);
}

std::string FieldNames::labelFor(NodeId id) const {
    return labelFor(id, binding(id));
}

std::string FieldNames::labelFor(NodeId id, const Binding &b) const {
    if (id >= store_.size()) return {};
    // The dump's bytes as the window shows them, in UTF-8.
    std::string label = dump_text_to_qstring(store_.label(id)).toStdString();
    if (!b.valid()) return label;
    const std::string_view field = b.field.empty() ? b.alternative : b.field;
    if (field.empty()) return label;
    return std::string(field) + ' ' + label;
}

std::string FieldNames::fieldLine(NodeId id) const {
    const Binding b = binding(id);
    if (!b.valid()) return {};
    std::string line(b.field.empty() ? b.alternative : b.field);
    if (!b.type_name.empty()) {
        if (!line.empty()) line += ": ";
        line += b.type_name;
    }
    if (!b.field.empty() && !b.alternative.empty() && b.alternative != b.type_name)
        line += " (" + std::string(b.alternative) + ')';
    return line;
}

std::string FieldNames::namedValue(NodeId id) const {
    return namedValue(id, binding(id));
}

std::string FieldNames::namedValue(NodeId id, const Binding &b) const {
    if (!b.valid() || b.wrapper) return {};
    return matcher_.value_text(source_, id, b);
}

std::string FieldNames::valueFor(NodeId id) const {
    return valueFor(id, binding(id));
}

std::string FieldNames::valueFor(NodeId id, const Binding &b) const {
    if (id >= store_.size()) return {};
    const QString preview =
        with_meaning(value_preview(store_, id), item_meaning(store_, source_.bytes(), b, id));
    const std::string named = namedValue(id, b);
    if (named.empty()) return preview.toStdString();
    if (preview.isEmpty() || bare_value(preview)) return named;
    return named + " (" + preview.toStdString() + ')';
}

bool FieldNames::containedRange(NodeId id, std::uint64_t &begin, std::uint64_t &length) const {
    if (id >= store_.size() || store_.child_count(id) != 0 || store_.tried(id)) return false;
    return containedRange(id, binding(id), begin, length);
}

bool FieldNames::containedRange(NodeId id, const Binding &b, std::uint64_t &begin,
                                std::uint64_t &length) const {
    if (id >= store_.size() || store_.child_count(id) != 0 || store_.tried(id)) return false;
    if (!b.valid() || matcher_.contained_type(b) == schema::no_type) return false;
    const ItemHeader h = source_.header(id);
    if (h.constructed || h.number == 0xFFFFFFFFu) return false;  // chunks, or unreadable
    begin = h.offset + h.header_length;
    length = h.content_length;
    if (begin > bytes_.size() || length > bytes_.size() - begin) return false;
    if (matcher_.schema().types[b.base].universal == schema::universal::bit_string) {
        // X.690 8.6.2.2: the unused-bits octet; an encoding fills whole octets.
        if (length < 2 || bytes_[begin] != 0) return false;
        ++begin;
        --length;
    }
    return length > 0;
}

bool FieldNames::mayName(std::string_view folded_needle) const {
    std::lock_guard lock(mutex_);
    if (names_.empty()) {
        const schema::Schema &s = matcher_.schema();
        for (const schema::Type &t : s.types) {
            names_ += folded(t.name) + '\n';
            names_ += folded(t.element_name) + '\n';
            for (const schema::Component &c : t.components) names_ += folded(c.name) + '\n';
        }
    }
    return names_.find(folded_needle) != std::string::npos;
}

Binding FieldNames::Walker::binding(NodeId id) {
    const DumpStore &store = names_.store_;
    if (id >= store.size()) return {};
    // In dump order the parent is almost always on the path already: drop
    // the levels below it. Otherwise the path is made again from the top.
    const NodeId parent_id = store.parent(id);
    while (!path_.empty() && path_.back().id != parent_id) path_.pop_back();
    std::vector<NodeId> &chain = chain_;  // the items still to bind, the top-level item first
    chain.clear();
    if (parent_id == DumpStore::kNoNode || !path_.empty()) {
        chain.push_back(id);
    } else {
        for (NodeId a = id; a != DumpStore::kNoNode; a = store.parent(a)) chain.push_back(a);
        std::reverse(chain.begin(), chain.end());
    }
    const std::size_t common = path_.size();
    chain.insert(chain.begin(), common, DumpStore::kNoNode);  // indices line up with path_
    for (std::size_t k = common; k < chain.size(); ++k) {
        if (k == 0) {
            path_.push_back({chain[0], names_.binding(chain[0]), {}, false});
            continue;
        }
        Level &parent = path_.back();
        Binding b;
        const bool given =
            !names_.decodedAs_.empty() && names_.decodedAs(chain[k]) != schema::no_type;
        if (names_.isRoot(chain[k]) || given) {
            b = names_.binding(chain[k]);
        } else if (parent.binding.valid()) {
            const std::size_t n = store.child_count(parent.id);
            const std::size_t row = store.row(chain[k]);
            if (n <= kBindAllChildren) {
                if (!parent.children_bound) {
                    parent.children =
                        names_.matcher_.bind_children(names_.source_, parent.id, parent.binding);
                    parent.children.resize(n);
                    parent.children_bound = true;
                }
                b = parent.children[row];
            } else {
                b = names_.matcher_.bind_child(names_.source_, parent.id, parent.binding, row);
            }
        }
        path_.push_back({chain[k], std::move(b), {}, false});
    }
    return path_.back().binding;
}

}  // namespace varnel
