#include "model/dump_store.h"

#include "model/dump_graft.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace varnel {

namespace {

constexpr std::uint8_t kHasError = 1;
constexpr std::uint8_t kHasWarning = 2;
constexpr std::uint8_t kSortedChildren = 4;  // children's spans ascend without overlap
constexpr std::uint8_t kHasSpan = 8;         // the subtree reaches beyond the node's range

// The text buffer is addressed with 32-bit positions; a dump beyond that is
// read up to the limit.
constexpr std::size_t kMaxText = std::numeric_limits<std::uint32_t>::max();

// White space as the C library's isspace sees it in the "C" locale.
bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A "%d" conversion: white space, an optional sign, at least one digit.
// Values outside the 32-bit range saturate.
bool scan_int(const char *&p, const char *end, std::int32_t &out) {
    const char *q = p;
    while (q < end && is_space(*q)) ++q;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    if (q == end || *q < '0' || *q > '9') return false;
    std::int64_t v = 0;
    for (; q < end && *q >= '0' && *q <= '9'; ++q)
        if (v <= (std::int64_t{1} << 32)) v = v * 10 + (*q - '0');
    if (negative) v = -v;
    v = std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max());
    out = static_cast<std::int32_t>(v);
    p = q;
    return true;
}

// A literal in a scan pattern after optional white space.
bool scan_literal(const char *&p, const char *end, char c) {
    const char *q = p;
    while (q < end && is_space(*q)) ++q;
    if (q == end || *q != c) return false;
    p = q + 1;
    return true;
}

// Record line "^%d %d %d %d : %[^\r\n]". False when not even the level reads;
// numbers that do not read stay 0 and the label is then empty.
bool parse_record(const char *begin, const char *end, ItemRecord &r, const char *&label_begin,
                  const char *&label_end) {
    const char *p = begin + 1;  // past "^"
    r = ItemRecord{};
    label_begin = label_end = end;
    if (!scan_int(p, end, r.level)) return false;
    if (!scan_int(p, end, r.offset) || !scan_int(p, end, r.header_length) ||
        !scan_int(p, end, r.content_length) || !scan_literal(p, end, ':'))
        return true;
    while (p < end && is_space(*p)) ++p;
    label_begin = p;
    while (p < end && *p != '\r' && *p != '\n' && *p != '\0') ++p;
    label_end = p;
    return true;
}

// A diagnostic line: "Error: " or "Warning: " after optional blanks.
bool starts_with_marker(std::string_view line, std::string_view marker) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return line.substr(i, marker.size()) == marker;
}

// End of the piece that begins at p: after a line feed or kPieceSize bytes.
std::size_t piece_end(const char *text, std::size_t p, std::size_t n) {
    const std::size_t limit = std::min(n, p + DumpStore::kPieceSize);
    const void *lf = std::memchr(text + p, '\n', limit - p);
    return lf ? static_cast<std::size_t>(static_cast<const char *>(lf) - text) + 1 : limit;
}

// Last node inserted at each level. Levels are small in practice; a level
// far out of range goes to a map so that a hostile dump cannot make the
// table huge.
class ParentTable {
  public:
    static constexpr std::int32_t kDense = 4096;
    DumpStore::NodeId get(std::int32_t level) const {
        if (level < kDense)
            return static_cast<std::size_t>(level) < dense_.size() ? dense_[level]
                                                                   : DumpStore::kNoNode;
        auto it = sparse_.find(level);
        return it == sparse_.end() ? DumpStore::kNoNode : it->second;
    }
    void set(std::int32_t level, DumpStore::NodeId id) {
        if (level < kDense) {
            if (static_cast<std::size_t>(level) >= dense_.size())
                dense_.resize(level + 1, DumpStore::kNoNode);
            dense_[level] = id;
        } else {
            sparse_[level] = id;
        }
    }

  private:
    std::vector<DumpStore::NodeId> dense_;
    std::unordered_map<std::int32_t, DumpStore::NodeId> sparse_;
};

}  // namespace

bool record_contains(const ItemRecord &r, std::uint64_t offset) {
    const std::uint32_t begin = static_cast<std::uint32_t>(r.offset);
    const std::uint32_t end = begin + static_cast<std::uint32_t>(r.header_length) +
                              static_cast<std::uint32_t>(r.content_length);
    return offset >= begin && offset < end;
}

void DumpStore::clear() {
    text_.clear();
    nodes_.clear();
    flags_.clear();
    lines_.clear();
    children_ = std::vector<NodeId>();
    top_ = std::vector<NodeId>();
    spans_ = std::vector<Span>();
    total_errors_ = total_warnings_ = 0;
    grafts_.reset();
    grafted_ = 0;
}

// Reads the dump piece by piece: a record line becomes a node (its label is
// kept, its numbers go into the record), any other piece after the first
// record line becomes a line of the current node.
class DumpStore::Builder {
  public:
    explicit Builder(DumpStore &store) : s_(store) {}

    // Applied to the record lines fed from now on.
    void shift(std::uint32_t offset_shift, std::int32_t level_shift) {
        offset_shift_ = offset_shift;
        level_shift_ = level_shift;
    }

    // Splits the data into pieces and takes them. Returns how many bytes were
    // used: all of them at the end of the input, else up to the last whole
    // piece (the rest must be given again with what follows it).
    std::size_t feed(const char *data, std::size_t n, bool at_end) {
        std::size_t p = 0;
        while (p < n) {
            const std::size_t q = piece_end(data, p, n);
            if (q - p < kPieceSize && data[q - 1] != '\n' && !at_end) break;
            piece(data + p, data + q);
            p = q;
        }
        return p;
    }

  private:
    void piece(const char *begin, const char *end) {
        if (*begin == '^') {
            Node node{};
            const char *lb, *le;
            if (!parse_record(begin, end, node.record, lb, le)) return;  // no level: ignored
            node.record.offset = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(node.record.offset) + offset_shift_);
            if (level_shift_ != 0 && node.record.level >= 0 &&
                node.record.level <= std::numeric_limits<std::int32_t>::max() - level_shift_)
                node.record.level += level_shift_;
            if (!room(static_cast<std::size_t>(le - lb) + 1)) return;
            const NodeId id = static_cast<NodeId>(s_.nodes_.size());
            const std::int32_t level = node.record.level;
            node.parent = level >= 1 ? table_.get(level - 1) : kNoNode;
            if (level >= 0) table_.set(level, id);
            node.label = static_cast<std::uint32_t>(s_.text_.size());
            s_.text_.append(lb, static_cast<std::size_t>(le - lb));
            s_.text_.push_back('\n');
            node.first_line = static_cast<std::uint32_t>(s_.lines_.size());
            s_.nodes_.push_back(node);
            s_.flags_.push_back(0);
            return;
        }
        if (s_.nodes_.empty()) return;  // before the first record line
        const std::size_t n = static_cast<std::size_t>(end - begin);
        if (!room(n)) return;
        const std::string_view line(begin, n);
        if (starts_with_marker(line, "Error: ")) {
            s_.flags_.back() |= kHasError;
            ++s_.total_errors_;
        }
        if (starts_with_marker(line, "Warning: ")) {
            s_.flags_.back() |= kHasWarning;
            ++s_.total_warnings_;
        }
        s_.lines_.push_back(static_cast<std::uint32_t>(s_.text_.size()));
        s_.text_.append(begin, n);
    }

    // The text is addressed with 32-bit positions; what does not fit is dropped.
    bool room(std::size_t bytes) {
        full_ = full_ || s_.text_.size() + bytes > kMaxText;
        return !full_;
    }

    DumpStore &s_;
    ParentTable table_;
    bool full_ = false;
    std::uint32_t offset_shift_ = 0;
    std::int32_t level_shift_ = 0;
};

namespace {

// Feeds a dump file to the builder; false when it cannot be read whole.
template <class Builder>
bool feed_file(Builder &builder, const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<char> buffer(std::size_t{1} << 20);
    std::size_t held = 0;  // bytes of an unfinished piece kept from the last read
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(buffer.data() + held, 1, buffer.size() - held, f);
        const bool at_end = got < buffer.size() - held;
        const std::size_t n = held + got;
        const std::size_t used = builder.feed(buffer.data(), n, at_end);
        held = n - used;
        std::memmove(buffer.data(), buffer.data() + used, held);
        if (at_end) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    return ok;
}

}  // namespace

bool DumpStore::load_file(const std::string &path) {
    clear();
    Builder builder(*this);
    if (!feed_file(builder, path)) {
        clear();
        return false;
    }
    finish();
    return true;
}

DumpComposer::DumpComposer(DumpStore &store) : store_(store) {
    store_.clear();
    builder_ = new DumpStore::Builder(store_);
}

DumpComposer::~DumpComposer() {
    delete builder_;
}

bool DumpComposer::add_file(const std::string &path, std::uint32_t offset_shift,
                            std::int32_t level_shift) {
    builder_->shift(offset_shift, level_shift);
    return feed_file(*builder_, path);
}

void DumpComposer::add_text(std::string_view dump, std::uint32_t offset_shift,
                            std::int32_t level_shift) {
    builder_->shift(offset_shift, level_shift);
    builder_->feed(dump.data(), dump.size(), true);
}

std::size_t DumpComposer::size() const {
    return store_.size();
}

void DumpComposer::finish() {
    if (finished_) return;
    finished_ = true;
    store_.finish();
}

void DumpStore::load_text(std::string_view dump) {
    clear();
    Builder builder(*this);
    builder.feed(dump.data(), dump.size(), true);
    finish();
}

namespace {

// An item's own range as a half-open interval; begin == end when empty.
std::pair<std::uint32_t, std::uint32_t> own_range(const ItemRecord &r) {
    const std::uint32_t b = static_cast<std::uint32_t>(r.offset);
    const std::uint32_t e = b + static_cast<std::uint32_t>(r.header_length) +
                            static_cast<std::uint32_t>(r.content_length);
    return e > b ? std::make_pair(b, e) : std::make_pair(b, b);
}

}  // namespace

void DumpStore::finish() {
    text_.trim();
    nodes_.trim();
    flags_.trim();
    lines_.trim();

    // Children grouped by parent, each group in dump order: count, then
    // turn the counts into group starts, then place them.
    std::size_t top_count = 0;
    for (const Node &node : nodes_) {
        if (node.parent == kNoNode)
            ++top_count;
        else
            ++nodes_[node.parent].child_begin;
    }
    std::uint32_t start = 0;
    for (Node &node : nodes_) {
        const std::uint32_t count = node.child_begin;
        node.child_begin = start;
        start += count;
    }
    children_.resize(start);
    top_.reserve(top_count);
    // Placing a child advances its parent's start; afterwards each start
    // stands where the next node's group begins, so shift them back by one.
    for (NodeId id = 0; id < nodes_.size(); ++id) {
        const NodeId parent = nodes_[id].parent;
        if (parent == kNoNode)
            top_.push_back(id);
        else
            children_[nodes_[parent].child_begin++] = id;
    }
    for (std::size_t i = nodes_.size(); i-- > 1;) nodes_[i].child_begin = nodes_[i - 1].child_begin;
    if (!nodes_.empty()) nodes_[0].child_begin = 0;

    // Subtree spans: the union of the ranges below a node. A parent's id is
    // always below its children's, so one backward pass sees every child's
    // final span before its parent. spans_ fills in descending id order here.
    auto span_of = [&](NodeId id) {
        if (!(flags_[id] & kHasSpan)) {
            const auto [b, e] = own_range(nodes_[id].record);
            return Span{id, b, e};
        }
        return *std::lower_bound(spans_.begin(), spans_.end(), id,
                                 [](const Span &s, NodeId v) { return s.id > v; });
    };
    for (std::size_t i = nodes_.size(); i-- > 0;) {
        const NodeId id = static_cast<NodeId>(i);
        const auto [own_b, own_e] = own_range(nodes_[id].record);
        std::uint32_t b = own_b, e = own_e;
        bool sorted = true;
        std::uint32_t previous_end = 0;
        for (std::size_t k = nodes_[id].child_begin, ke = child_end(id); k < ke; ++k) {
            const Span c = span_of(children_[k]);
            sorted = sorted && c.begin < c.end && c.begin >= previous_end;
            previous_end = c.end;
            if (c.begin == c.end) continue;
            if (b == e) {
                b = c.begin;
                e = c.end;
            } else {
                b = std::min(b, c.begin);
                e = std::max(e, c.end);
            }
        }
        if (sorted) flags_[id] |= kSortedChildren;
        if (b != own_b || e != own_e) {
            flags_[id] |= kHasSpan;
            spans_.push_back(Span{id, b, e});
        }
    }
    std::reverse(spans_.begin(), spans_.end());
    spans_.shrink_to_fit();
}

DumpStore::Span DumpStore::span(NodeId id) const {
    if (!(flags_[id] & kHasSpan)) {
        const auto [b, e] = own_range(nodes_[id].record);
        return Span{id, b, e};
    }
    return *std::lower_bound(spans_.begin(), spans_.end(), id,
                             [](const Span &s, NodeId v) { return s.id < v; });
}

std::size_t DumpStore::line_end(NodeId id) const {
    return id + 1 < nodes_.size() ? nodes_[id + 1].first_line : lines_.size();
}

std::size_t DumpStore::child_end(NodeId id) const {
    return id + 1 < nodes_.size() ? nodes_[id + 1].child_begin : children_.size();
}

std::string_view DumpStore::label(NodeId id) const {
    if (id >= nodes_.size()) return grafts_->label(id);
    const std::size_t p = nodes_[id].label;
    const void *lf = std::memchr(text_.data() + p, '\n', text_.size() - p);
    return std::string_view(
        text_.data() + p,
        static_cast<std::size_t>(static_cast<const char *>(lf) - text_.data()) - p);
}

std::size_t DumpStore::line_count(NodeId id) const {
    if (id >= nodes_.size()) return grafts_->line_count(id);
    return line_end(id) - nodes_[id].first_line;
}

std::string_view DumpStore::line(NodeId id, std::size_t k) const {
    if (id >= nodes_.size()) return grafts_->line(id, k);
    const std::size_t p = lines_[nodes_[id].first_line + k];
    const std::size_t q = piece_end(text_.data(), p, text_.size());
    return std::string_view(text_.data() + p, q - p);
}

std::vector<std::string_view> DumpStore::lines(NodeId id) const {
    std::vector<std::string_view> out;
    out.reserve(line_count(id));
    for (std::size_t k = 0, n = line_count(id); k < n; ++k) out.push_back(line(id, k));
    return out;
}

const DumpStore::NodeId *DumpStore::children_of(NodeId id, std::size_t &count) const {
    if (id == kNoNode) {
        count = top_.size();
        return top_.data();
    }
    count = child_end(id) - nodes_[id].child_begin;
    return children_.data() + nodes_[id].child_begin;
}

std::size_t DumpStore::child_count(NodeId id) const {
    if (grafts_ && id != kNoNode && (id >= nodes_.size() || grafts_->wraps(id)))
        return grafts_->child_count(id);
    std::size_t count;
    children_of(id, count);
    return count;
}

DumpStore::NodeId DumpStore::child(NodeId id, std::size_t k) const {
    if (grafts_ && id != kNoNode && (id >= nodes_.size() || grafts_->wraps(id)))
        return grafts_->child(id, k);
    std::size_t count;
    const NodeId *c = children_of(id, count);
    return k < count ? c[k] : kNoNode;
}

DumpStore::NodeId DumpStore::first_child(NodeId id) const {
    return child(id, 0);
}

std::size_t DumpStore::row(NodeId id) const {
    if (id >= nodes_.size()) return grafts_->row(id);
    std::size_t count;
    const NodeId *c = children_of(nodes_[id].parent, count);
    return static_cast<std::size_t>(std::lower_bound(c, c + count, id) - c);
}

DumpStore::NodeId DumpStore::next_sibling(NodeId id) const {
    return child(parent(id), row(id) + 1);
}

std::size_t DumpStore::top_level_count() const {
    return top_.size();
}

DumpStore::NodeId DumpStore::top_level(std::size_t k) const {
    return child(kNoNode, k);
}

bool DumpStore::has_error(NodeId id) const {
    if (id >= nodes_.size()) return grafts_->has_error(id);
    return flags_[id] & kHasError;
}

bool DumpStore::has_warning(NodeId id) const {
    if (id >= nodes_.size()) return grafts_->has_warning(id);
    return flags_[id] & kHasWarning;
}

DumpStore::NodeId DumpStore::find_innermost(NodeId root, std::uint64_t offset) const {
    if (grafts_) return grafts_->find_innermost(*this, root, offset);
    return find_in_dump(root, offset);
}

DumpStore::NodeId DumpStore::find_in_dump(NodeId root, std::uint64_t offset) const {
    auto holds = [&](NodeId id) {
        const Span s = span(id);
        return offset >= s.begin && offset < s.end;
    };
    if (root >= nodes_.size() || !holds(root)) return kNoNode;
    // Depth-first, children before their parent; the first item whose range
    // holds the offset ends the search. A subtree whose span misses the
    // offset holds no such item and is passed over; where the children's
    // spans ascend without overlap, only one child can hold it.
    struct Frame {
        NodeId id;
        std::size_t next, end;  // positions in children_ still to try
    };
    std::vector<Frame> stack;
    auto push = [&](NodeId id) {
        std::size_t b = nodes_[id].child_begin, e = child_end(id);
        if ((flags_[id] & kSortedChildren) && b < e) {
            const NodeId *first = children_.data() + b;
            const NodeId *last = children_.data() + e;
            const NodeId *it = std::upper_bound(
                first, last, offset, [&](std::uint64_t o, NodeId c) { return o < span(c).begin; });
            if (it == first) {
                b = e;
            } else {
                b = static_cast<std::size_t>(it - 1 - children_.data());
                e = b + 1;
            }
        }
        stack.push_back(Frame{id, b, e});
    };
    push(root);
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.next < f.end) {
            const NodeId c = children_[f.next++];
            if (holds(c)) push(c);
            continue;
        }
        if (record_contains(nodes_[f.id].record, offset)) return f.id;
        stack.pop_back();
    }
    return kNoNode;
}

std::size_t DumpStore::memory_used() const {
    return text_.capacity() + nodes_.capacity() * sizeof(Node) + flags_.capacity() +
           lines_.capacity() * sizeof(std::uint32_t) + children_.capacity() * sizeof(NodeId) +
           top_.capacity() * sizeof(NodeId) + spans_.capacity() * sizeof(Span) +
           (grafts_ ? grafts_->memory_used() : 0);
}

// Grafts: items dumped from an item's content after the load (dump_graft.h).

DumpStore::DumpStore() = default;
DumpStore::~DumpStore() = default;
DumpStore::DumpStore(DumpStore &&) noexcept = default;
DumpStore &DumpStore::operator=(DumpStore &&) noexcept = default;

std::size_t DumpStore::graft(NodeId wrapper, std::string_view dump, std::uint32_t offset_shift) {
    if (wrapper >= size() || child_count(wrapper) != 0) return 0;
    if (!grafts_) grafts_ = std::make_unique<DumpGrafts>(static_cast<NodeId>(nodes_.size()));
    const std::int32_t level = record(wrapper).level;
    const std::size_t added = grafts_->add(
        wrapper, dump, offset_shift,
        level >= 0 && level < std::numeric_limits<std::int32_t>::max() ? level + 1 : 0);
    grafted_ = grafts_->size();
    return added;
}

void DumpStore::mark_tried(NodeId wrapper) {
    if (wrapper >= size()) return;
    if (!grafts_) grafts_ = std::make_unique<DumpGrafts>(static_cast<NodeId>(nodes_.size()));
    grafts_->mark_tried(wrapper);
}

bool DumpStore::tried(NodeId wrapper) const {
    return grafts_ && grafts_->tried(wrapper);
}

const ItemRecord &DumpStore::grafted_record(NodeId id) const {
    return grafts_->record(id);
}

DumpStore::NodeId DumpStore::grafted_parent(NodeId id) const {
    return grafts_->parent(id);
}

}  // namespace varnel
