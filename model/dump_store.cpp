#include "model/dump_store.h"

#include "model/dump_graft.h"
#include "model/load_preview.h"
#include "model/mapped_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>
#include <unordered_map>

namespace varnel {

namespace {

constexpr std::uint8_t kHasError = 1;
constexpr std::uint8_t kHasWarning = 2;
constexpr std::uint8_t kSortedChildren = 4;  // children's spans ascend without overlap
constexpr std::uint8_t kHasSpan = 8;         // the subtree reaches beyond the node's range
constexpr std::uint8_t kListed = 16;         // in id order: its children are in families_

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
    if (q < end && *q == ' ') ++q;
    // The usual case: a few plain digits, far from the 32-bit limits.
    if (end - q > 9) {
        std::int32_t v = 0;
        int n = 0;
        for (; n < 9 && q[n] >= '0' && q[n] <= '9'; ++n) v = v * 10 + (q[n] - '0');
        if (n > 0 && !(q[n] >= '0' && q[n] <= '9')) {
            out = v;
            p = q + n;
            return true;
        }
    }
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
// The numbers alone: where the label would begin, or nullptr when there is
// none; null `label` when it is not wanted.
bool parse_numbers(const char *begin, const char *end, ItemRecord &r, const char **label) {
    const char *p = begin + 1;  // past "^"
    r = ItemRecord{};
    if (label) *label = nullptr;
    if (!scan_int(p, end, r.level)) return false;
    if (!scan_int(p, end, r.offset) || !scan_int(p, end, r.header_length) ||
        !scan_int(p, end, r.content_length))
        return true;
    if (label && scan_literal(p, end, ':')) *label = p;
    return true;
}

bool parse_record(const char *begin, const char *end, ItemRecord &r, const char *&label_begin,
                  const char *&label_end) {
    const char *p = nullptr;
    label_begin = label_end = end;
    if (!parse_numbers(begin, end, r, &p)) return false;
    if (!p) return true;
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

namespace {

// Every store's contents get a number of their own, so that a cache keyed
// by it never mistakes one store (or one loading) for another.
std::atomic<std::uint64_t> next_generation{1};

// Levels and header lengths 0 .. kWide - 1 fit in the item's byte.
constexpr std::uint8_t kWide = 0xFF;

// A value's byte; a value that does not fit goes to `wide`, by id.
template <class Bytes, class WideTable>
void push_narrow(Bytes &bytes, WideTable &wide, std::uint32_t id, std::int32_t value) {
    if (value >= 0 && value < kWide) {
        bytes.push_back(static_cast<std::uint8_t>(value));
    } else {
        bytes.push_back(kWide);
        wide.push_back({id, value});
    }
}

template <class Bytes, class WideTable>
std::int32_t read_narrow(const Bytes &bytes, const WideTable &wide, std::uint32_t id) {
    const std::uint8_t b = bytes[id];
    if (b != kWide) return b;
    return std::lower_bound(wide.begin(), wide.end(), id,
                            [](const auto &w, std::uint32_t v) { return w.id < v; })
        ->value;
}

// Files smaller than this are read into memory rather than mapped: a
// mapping costs a page at least and a handle, and a PEM bundle may hold
// thousands of small dumps.
constexpr std::size_t kMapAtLeast = std::size_t{1} << 20;

// A mapped dump is read in steps of this size; each step's pages are let go
// afterwards, so that reading never holds the whole dump resident.
constexpr std::size_t kReadStep = std::size_t{16} << 20;

}  // namespace

void DumpStore::clear() {
    segments_ = std::vector<Segment>();
    text_size_ = 0;
    in_memory_text_ = 0;
    generation_ = next_generation++;
    nodes_.clear();
    flags_.clear();
    levels_.clear();
    wide_levels_ = std::vector<Wide>();
    headers_.clear();
    wide_headers_ = std::vector<Wide>();
    children_ = std::vector<NodeId>();
    families_ = std::vector<Family>();
    top_ = std::vector<NodeId>();
    spans_ = std::vector<Span>();
    in_id_order_ = true;
    total_errors_ = total_warnings_ = 0;
    grafts_.reset();
    grafted_ = 0;
}

// Reads the dump piece by piece: a record line becomes a node (its numbers
// go into the record, its place in the text is kept for the label), any
// other piece after the first record line becomes a line of the current
// node. The text itself is taken as a segment of the store, never copied.
class DumpStore::Builder {
  public:
    explicit Builder(DumpStore &store) : s_(store) {}

    // Applied to the record lines fed from now on.
    void shift(std::uint32_t offset_shift, std::int32_t level_shift) {
        offset_shift_ = offset_shift;
        level_shift_ = level_shift;
    }
    void set_preview(LoadPreview *preview) { preview_ = preview; }

    // Adds text that the store keeps (owned by `owner`) and takes its pieces.
    void add(const char *data, std::size_t n, std::shared_ptr<const void> owner,
             const MappedFile *mapped = nullptr) {
        if (n == 0) return;
        const std::uint64_t base = next_begin_;
        std::size_t p = 0;
        while (p < n) {
            const std::size_t step = std::min(n, p + kReadStep);
            const std::size_t q = p + take(data + p, step - p, base + p, step == n);
            if (mapped) mapped->release(p, q - p);
            p = q;
        }
        attach(data, n, std::move(owner), mapped != nullptr);
    }

    // Takes the whole pieces of text that lies at `pos` of the text (pieces
    // are cut from the text's start: `data` must begin at a piece's start).
    // Returns how many bytes were used: all of them at the end of the text,
    // else up to the last whole piece (the rest must be given again with
    // what follows it).
    std::size_t take(const char *data, std::size_t n, std::uint64_t pos, bool at_end) {
        std::size_t p = 0;
        while (p < n && !full_) {
            const std::size_t q = piece_end(data, p, n);
            if (q - p < kPieceSize && data[q - 1] != '\n' && !at_end) break;
            piece(data + p, data + q, pos + p);
            p = q;
        }
        return full_ ? n : p;
    }

    // The text whose pieces were taken, as the store keeps it: it follows
    // the text attached before.
    void attach(const char *data, std::size_t n, std::shared_ptr<const void> owner, bool mapped) {
        if (n == 0) return;
        s_.segments_.push_back(Segment{next_begin_, n, data, std::move(owner)});
        if (!mapped) s_.in_memory_text_ += n;
        next_begin_ += n;
    }
    std::uint64_t next_begin() const { return next_begin_; }

  private:
    void piece(const char *begin, const char *end, std::uint64_t pos) {
        if (*begin == '^') {
            ItemRecord r;
            if (!parse_numbers(begin, end, r, nullptr)) return;  // no level: ignored
            r.offset =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(r.offset) + offset_shift_);
            if (level_shift_ != 0 && r.level >= 0 &&
                r.level <= std::numeric_limits<std::int32_t>::max() - level_shift_)
                r.level += level_shift_;
            if (!room(pos)) return;
            if (preview_ && preview_->open()) show_item(r, begin, end);
            const NodeId id = static_cast<NodeId>(s_.nodes_.size());
            Node node{};
            node.offset = r.offset;
            node.content_length = r.content_length;
            node.text = static_cast<std::uint32_t>(pos);
            node.parent = r.level >= 1 ? table_.get(r.level - 1) : kNoNode;
            if (r.level >= 0) table_.set(r.level, id);
            s_.nodes_.push_back(node);
            s_.flags_.push_back(0);
            push_narrow(s_.levels_, s_.wide_levels_, id, r.level);
            push_narrow(s_.headers_, s_.wide_headers_, id, r.header_length);
            s_.text_size_ = pos + static_cast<std::uint64_t>(end - begin);
            return;
        }
        if (s_.nodes_.empty()) return;  // before the first record line
        if (!room(pos)) return;
        const std::string_view line(begin, static_cast<std::size_t>(end - begin));
        if (preview_ && preview_->open()) preview_->add_line(line);
        if (starts_with_marker(line, "Error: ")) {
            s_.flags_.back() |= kHasError;
            ++s_.total_errors_;
        }
        if (starts_with_marker(line, "Warning: ")) {
            s_.flags_.back() |= kHasWarning;
            ++s_.total_warnings_;
        }
        s_.text_size_ = pos + line.size();
    }

    // Hands a record line to the preview, with its numbers as placed.
    void show_item(const ItemRecord &placed, const char *begin, const char *end) {
        ItemRecord as_read;
        const char *label = nullptr;
        parse_numbers(begin, end, as_read, &label);
        const std::string_view line(begin, static_cast<std::size_t>(end - begin));
        preview_->add_item(placed, line, offset_shift_ == 0 && level_shift_ == 0,
                           label ? std::string_view(label, static_cast<std::size_t>(end - label))
                                 : std::string_view());
    }

    // Text positions are 32-bit numbers; what lies beyond is dropped.
    bool room(std::uint64_t pos) {
        full_ = full_ || pos > kMaxText;
        return !full_;
    }

    DumpStore &s_;
    ParentTable table_;
    bool full_ = false;
    std::uint64_t next_begin_ = 0;
    std::uint32_t offset_shift_ = 0;
    std::int32_t level_shift_ = 0;
    LoadPreview *preview_ = nullptr;
};

namespace {

// The whole file in memory; false when it cannot be read whole.
bool read_whole(std::FILE *f, std::string &text) {
    std::vector<char> buffer(std::size_t{1} << 16);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
        text.append(buffer.data(), got);
        if (got < buffer.size()) break;
    }
    return !std::ferror(f);
}

// A file's size, or -1.
long long file_size(std::FILE *f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f);
    std::rewind(f);
    return size;
}

// Adds a dump file to the builder: mapped where it is large and the system
// allows, else read into memory. False when it cannot be read whole.
template <class Builder>
bool feed_file(Builder &builder, const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const long long size = file_size(f);
    if (size >= 0 && static_cast<std::size_t>(size) >= kMapAtLeast) {
        if (auto mapped = MappedFile::open(path)) {
            std::fclose(f);
            const MappedFile *m = mapped.get();
            builder.add(m->data(), m->size(), mapped, m);
            return true;
        }
    }
    auto text = std::make_shared<std::string>();
    const bool ok = read_whole(f, *text);
    std::fclose(f);
    if (!ok) return false;
    const char *data = text->data();
    const std::size_t n = text->size();
    builder.add(data, n, std::move(text));
    return true;
}

// Reads a dump file while it is being written, until the writer is done,
// and then keeps the text (mapped or in memory). False when it cannot be
// read, or changed behind the reader.
template <class Builder>
bool follow_growing_file(Builder &builder, const std::string &path,
                         const std::atomic<bool> &writer_done, const std::atomic<bool> &abandon) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const std::uint64_t base = builder.next_begin();
    std::vector<char> buffer(std::size_t{1} << 20);
    std::size_t held = 0;    // bytes of an unfinished piece kept from the last read
    std::uint64_t read = 0;  // bytes of the file read so far
    for (;;) {
        if (abandon.load()) {
            std::fclose(f);
            return false;
        }
        // Whatever the writer wrote before it was done is there once seen done.
        const bool done = writer_done.load(std::memory_order_acquire);
        const std::size_t got = std::fread(buffer.data() + held, 1, buffer.size() - held, f);
        if (std::ferror(f)) {
            std::fclose(f);
            return false;
        }
        const bool at_end = done && got < buffer.size() - held;
        if (got == 0 && !at_end) {
            std::clearerr(f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        std::clearerr(f);
        const std::size_t n = held + got;
        const std::size_t used = builder.take(buffer.data(), n, base + read - held, at_end);
        read += got;
        held = n - used;
        std::memmove(buffer.data(), buffer.data() + used, held);
        if (at_end) break;
    }
    std::fclose(f);
    if (read >= kMapAtLeast) {
        if (auto mapped = MappedFile::open(path)) {
            if (mapped->size() != read) return false;
            builder.attach(mapped->data(), mapped->size(), mapped, true);
            return true;
        }
    }
    f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    auto text = std::make_shared<std::string>();
    const bool ok = read_whole(f, *text);
    std::fclose(f);
    if (!ok || text->size() != read) return false;
    const char *data = text->data();
    const std::size_t n = text->size();
    builder.attach(data, n, std::move(text), false);
    return true;
}

// Keeps text given in memory as a segment.
template <class Builder>
void feed_text(Builder &builder, std::string_view dump) {
    auto text = std::make_shared<std::string>(dump);
    const char *data = text->data();
    const std::size_t n = text->size();
    builder.add(data, n, std::move(text));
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

bool DumpComposer::follow_file(const std::string &path, std::uint32_t offset_shift,
                               std::int32_t level_shift, const std::atomic<bool> &writer_done,
                               const std::atomic<bool> &abandon) {
    builder_->shift(offset_shift, level_shift);
    return follow_growing_file(*builder_, path, writer_done, abandon);
}

void DumpComposer::add_text(std::string_view dump, std::uint32_t offset_shift,
                            std::int32_t level_shift) {
    builder_->shift(offset_shift, level_shift);
    feed_text(*builder_, dump);
}

void DumpComposer::set_preview(LoadPreview *preview) {
    builder_->set_preview(preview);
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
    feed_text(builder, dump);
    finish();
}

std::pair<std::uint32_t, std::uint32_t> DumpStore::own_range(NodeId id) const {
    const std::uint32_t b = static_cast<std::uint32_t>(nodes_[id].offset);
    const std::uint8_t h = headers_[id];
    const std::uint32_t e = b + static_cast<std::uint32_t>(h != kWide ? h : header_length(id)) +
                            static_cast<std::uint32_t>(nodes_[id].content_length);
    return e > b ? std::make_pair(b, e) : std::make_pair(b, b);
}

void DumpStore::finish() {
    nodes_.trim();
    flags_.trim();
    levels_.trim();
    wide_levels_.shrink_to_fit();
    headers_.trim();
    wide_headers_.shrink_to_fit();

    in_id_order_ = link_subtree_ends();
    if (in_id_order_) return;  // the spans were made along
    group_children();

    // Subtree spans: the union of the ranges below a node. A parent's id is
    // always below its children's, so one backward pass sees every child's
    // final span before its parent. spans_ fills in descending id order here.
    auto span_of = [&](NodeId id) {
        if (!(flags_[id] & kHasSpan)) {
            const auto [b, e] = own_range(id);
            return Span{id, b, e};
        }
        return *std::lower_bound(spans_.begin(), spans_.end(), id,
                                 [](const Span &s, NodeId v) { return s.id > v; });
    };
    for (std::size_t i = nodes_.size(); i-- > 0;) {
        const NodeId id = static_cast<NodeId>(i);
        const auto [own_b, own_e] = own_range(id);
        std::uint32_t b = own_b, e = own_e;
        bool sorted = true;
        std::uint32_t previous_end = 0;
        each_child(id, [&](NodeId child) {
            const Span c = span_of(child);
            sorted = sorted && c.begin < c.end && c.begin >= previous_end;
            previous_end = c.end;
            if (c.begin == c.end) return;
            if (b == e) {
                b = c.begin;
                e = c.end;
            } else {
                b = std::min(b, c.begin);
                e = std::max(e, c.end);
            }
        });
        if (sorted) flags_[id] |= kSortedChildren;
        if (b != own_b || e != own_e) {
            flags_[id] |= kHasSpan;
            spans_.push_back(Span{id, b, e});
        }
    }
    std::reverse(spans_.begin(), spans_.end());
    spans_.shrink_to_fit();
}

namespace {

// In a dump in id order, a family of up to this many children is walked from
// child to sibling rather than listed.
constexpr std::uint32_t kWalkedFamily = 32;

}  // namespace

bool DumpStore::link_subtree_ends() {
    // One pass along the ids with the path of open items: an item's parent
    // must be on it (else depth-first order is not id order), and an item
    // leaving it ends there, after all its descendants. Its subtree's span
    // (the union of the ranges below it) is then complete and goes to its
    // parent's, the children in order.
    struct Open {
        NodeId id;
        std::uint32_t children;
        std::uint32_t begin, end;  // the span so far
        std::uint32_t previous_end;
        bool sorted;  // the children's spans so far ascend without overlap
    };
    std::vector<Open> path;
    std::vector<NodeId> listed;
    auto open = [&](NodeId id) {
        const auto [b, e] = own_range(id);
        path.push_back(Open{id, 0, b, e, 0, true});
    };
    auto close = [&](NodeId end) {
        const Open o = path.back();
        path.pop_back();
        nodes_[o.id].link = end;
        if (o.children > kWalkedFamily) listed.push_back(o.id);
        if (o.sorted) flags_[o.id] |= kSortedChildren;
        const auto [own_b, own_e] = own_range(o.id);
        if (o.begin != own_b || o.end != own_e) {
            flags_[o.id] |= kHasSpan;
            spans_.push_back(Span{o.id, o.begin, o.end});
        }
        if (path.empty()) return;
        Open &p = path.back();
        p.sorted = p.sorted && o.begin < o.end && o.begin >= p.previous_end;
        p.previous_end = o.end;
        if (o.begin == o.end) return;
        if (p.begin == p.end) {
            p.begin = o.begin;
            p.end = o.end;
        } else {
            p.begin = std::min(p.begin, o.begin);
            p.end = std::max(p.end, o.end);
        }
    };
    const NodeId n = static_cast<NodeId>(nodes_.size());
    for (NodeId id = 0; id < n; ++id) {
        const NodeId parent = nodes_[id].parent;
        while (!path.empty() && path.back().id != parent) close(id);
        if (parent == kNoNode) {
            top_.push_back(id);
        } else if (path.empty()) {
            // Not in id order: undo what was made.
            top_ = std::vector<NodeId>();
            spans_ = std::vector<Span>();
            for (std::uint8_t &f : flags_)
                f = static_cast<std::uint8_t>(f & ~(kSortedChildren | kHasSpan));
            return false;
        } else {
            ++path.back().children;
        }
        open(id);
    }
    while (!path.empty()) close(n);
    top_.shrink_to_fit();
    std::sort(spans_.begin(), spans_.end(),
              [](const Span &a, const Span &b) { return a.id < b.id; });
    spans_.shrink_to_fit();
    // Large families are listed, so that a child is found by its index.
    std::sort(listed.begin(), listed.end());
    for (const NodeId id : listed) {
        const auto begin = static_cast<std::uint32_t>(children_.size());
        for (NodeId c = first_in_order(id); c != kNoNode; c = next_in_order(c))
            children_.push_back(c);
        families_.push_back(
            Family{id, begin, static_cast<std::uint32_t>(children_.size()) - begin});
        flags_[id] |= kListed;
    }
    children_.shrink_to_fit();
    return true;
}

void DumpStore::group_children() {
    // Children grouped by parent, each group in dump order: count, then
    // turn the counts into group starts, then place them.
    for (Node &node : nodes_) node.link = 0;
    std::size_t top_count = 0;
    for (const Node &node : nodes_) {
        if (node.parent == kNoNode)
            ++top_count;
        else
            ++nodes_[node.parent].link;
    }
    std::uint32_t start = 0;
    for (Node &node : nodes_) {
        const std::uint32_t count = node.link;
        node.link = start;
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
            children_[nodes_[parent].link++] = id;
    }
    for (std::size_t i = nodes_.size(); i-- > 1;) nodes_[i].link = nodes_[i - 1].link;
    if (!nodes_.empty()) nodes_[0].link = 0;
}

const DumpStore::Family *DumpStore::family(NodeId id) const {
    const auto it = std::lower_bound(families_.begin(), families_.end(), id,
                                     [](const Family &f, NodeId v) { return f.id < v; });
    return it != families_.end() && it->id == id ? &*it : nullptr;
}

template <class F>
void DumpStore::each_child(NodeId id, F &&f) const {
    std::size_t count;
    if (const NodeId *c = children_of(id, count)) {
        for (std::size_t k = 0; k < count; ++k) f(c[k]);
        return;
    }
    for (NodeId c = first_in_order(id); c != kNoNode; c = next_in_order(c)) f(c);
}

DumpStore::Span DumpStore::span(NodeId id) const {
    if (!(flags_[id] & kHasSpan)) {
        const auto [b, e] = own_range(id);
        return Span{id, b, e};
    }
    return *std::lower_bound(spans_.begin(), spans_.end(), id,
                             [](const Span &s, NodeId v) { return s.id < v; });
}

std::size_t DumpStore::child_end(NodeId id) const {
    return id + 1 < nodes_.size() ? nodes_[id + 1].link : children_.size();
}

std::int32_t DumpStore::level(NodeId id) const {
    return read_narrow(levels_, wide_levels_, id);
}

std::int32_t DumpStore::header_length(NodeId id) const {
    return read_narrow(headers_, wide_headers_, id);
}

ItemRecord DumpStore::record(NodeId id) const {
    if (id >= nodes_.size()) return grafted_record(id);
    const Node &n = nodes_[id];
    return ItemRecord{level(id), n.offset, header_length(id), n.content_length};
}

std::uint64_t DumpStore::text_end(NodeId id) const {
    return id + 1 < nodes_.size() ? nodes_[id + 1].text : text_size_;
}

const DumpStore::Segment &DumpStore::segment_at(std::uint64_t pos) const {
    if (segments_.size() == 1) return segments_.front();  // one dump file, the usual case
    const auto it = std::upper_bound(segments_.begin(), segments_.end(), pos,
                                     [](std::uint64_t p, const Segment &s) { return p < s.begin; });
    return *(it - 1);
}

namespace {

// Walks the pieces of a stretch of dump text that starts at a piece's
// beginning; the text may run over several segments.
template <class Segments, class Find>
class PieceWalk {
  public:
    PieceWalk(const Segments &segments, Find find, std::uint64_t pos, std::uint64_t end)
        : segments_(segments), find_(find), pos_(pos), end_(end) {}
    // The next piece, or false at the stretch's end.
    bool next(std::string_view &piece) {
        if (pos_ >= end_) return false;
        const auto &seg = find_(pos_);
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(end_, seg.begin + seg.size) - seg.begin);
        const std::size_t p = static_cast<std::size_t>(pos_ - seg.begin);
        const std::size_t q = piece_end(seg.data, p, n);
        piece = std::string_view(seg.data + p, q - p);
        pos_ = seg.begin + q;
        return true;
    }
    std::uint64_t pos() const { return pos_; }

  private:
    const Segments &segments_;
    Find find_;
    std::uint64_t pos_, end_;
};

// Where the last line asked for was, per reading thread: reading an item's
// lines one after the other then walks its text once, not once per line.
struct LineCursor {
    std::uint64_t generation = 0;
    DumpStore::NodeId id = DumpStore::kNoNode;
    std::size_t k = 0;  // index of the line that starts at pos
    std::uint64_t pos = 0;
};
thread_local LineCursor line_cursor;

}  // namespace

std::string_view DumpStore::label(NodeId id) const {
    if (id >= nodes_.size()) return grafts_->label(id);
    const Segment &seg = segment_at(nodes_[id].text);
    const std::size_t p = static_cast<std::size_t>(nodes_[id].text - seg.begin);
    const std::size_t q = piece_end(seg.data, p, seg.size);
    ItemRecord r;
    const char *lb, *le;
    parse_record(seg.data + p, seg.data + q, r, lb, le);
    return std::string_view(lb, static_cast<std::size_t>(le - lb));
}

std::size_t DumpStore::line_count(NodeId id) const {
    if (id >= nodes_.size()) return grafts_->line_count(id);
    std::size_t count = 0;
    auto find = [this](std::uint64_t pos) -> const Segment & { return segment_at(pos); };
    PieceWalk walk(segments_, find, nodes_[id].text, text_end(id));
    std::string_view piece;
    walk.next(piece);  // the record line
    while (walk.next(piece))
        if (piece.front() != '^') ++count;
    return count;
}

std::string_view DumpStore::line(NodeId id, std::size_t k) const {
    if (id >= nodes_.size()) return grafts_->line(id, k);
    auto find = [this](std::uint64_t pos) -> const Segment & { return segment_at(pos); };
    LineCursor &c = line_cursor;
    std::uint64_t from = nodes_[id].text;
    std::size_t at = 0;
    std::string_view piece;
    if (c.generation == generation_ && c.id == id && c.k <= k) {
        from = c.pos;
        at = c.k;
    } else {
        PieceWalk head(segments_, find, from, text_end(id));
        head.next(piece);  // the record line
        from = head.pos();
    }
    PieceWalk walk(segments_, find, from, text_end(id));
    for (;;) {
        const std::uint64_t start = walk.pos();
        if (!walk.next(piece)) return {};
        if (piece.front() == '^') continue;
        if (at == k) {
            c = LineCursor{generation_, id, k, start};
            return piece;
        }
        ++at;
    }
}

std::vector<std::string_view> DumpStore::lines(NodeId id) const {
    std::vector<std::string_view> out;
    if (id >= nodes_.size()) {
        for (std::size_t k = 0, n = line_count(id); k < n; ++k) out.push_back(line(id, k));
        return out;
    }
    auto find = [this](std::uint64_t pos) -> const Segment & { return segment_at(pos); };
    PieceWalk walk(segments_, find, nodes_[id].text, text_end(id));
    std::string_view piece;
    walk.next(piece);  // the record line
    while (walk.next(piece))
        if (piece.front() != '^') out.push_back(piece);
    return out;
}

const DumpStore::NodeId *DumpStore::children_of(NodeId id, std::size_t &count) const {
    if (id == kNoNode) {
        count = top_.size();
        return top_.data();
    }
    if (in_id_order_) {
        if (!(flags_[id] & kListed)) {
            count = 0;
            return nullptr;
        }
        const Family *f = family(id);
        count = f ? f->count : 0;
        return f ? children_.data() + f->begin : nullptr;
    }
    count = child_end(id) - nodes_[id].link;
    return children_.data() + nodes_[id].link;
}

std::size_t DumpStore::child_count(NodeId id) const {
    if (grafts_ && id != kNoNode && (id >= nodes_.size() || grafts_->wraps(id)))
        return grafts_->child_count(id);
    std::size_t count;
    if (children_of(id, count)) return count;
    count = 0;
    for (NodeId c = first_in_order(id); c != kNoNode; c = next_in_order(c)) ++count;
    return count;
}

DumpStore::NodeId DumpStore::child(NodeId id, std::size_t k) const {
    if (grafts_ && id != kNoNode && (id >= nodes_.size() || grafts_->wraps(id)))
        return grafts_->child(id, k);
    std::size_t count;
    if (const NodeId *c = children_of(id, count)) return k < count ? c[k] : kNoNode;
    NodeId c = first_in_order(id);
    for (; c != kNoNode && k > 0; --k) c = next_in_order(c);
    return c;
}

DumpStore::NodeId DumpStore::first_child(NodeId id) const {
    return child(id, 0);
}

std::size_t DumpStore::row(NodeId id) const {
    if (id >= nodes_.size()) return grafts_->row(id);
    std::size_t count;
    if (const NodeId *c = children_of(nodes_[id].parent, count))
        return static_cast<std::size_t>(std::lower_bound(c, c + count, id) - c);
    std::size_t k = 0;
    for (NodeId c = first_in_order(nodes_[id].parent); c != id; c = next_in_order(c)) ++k;
    return k;
}

DumpStore::NodeId DumpStore::next_sibling(NodeId id) const {
    if (in_id_order_ && id < nodes_.size()) return next_in_order(id);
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
    // A frame tries the listed children [next, end), or walks them from
    // `walk` on (a small family of a dump in id order).
    struct Frame {
        NodeId id;
        const NodeId *next, *end;
        NodeId walk;
    };
    std::vector<Frame> stack;
    auto push = [&](NodeId id) {
        std::size_t count;
        const NodeId *b = children_of(id, count);
        if (!b) {
            stack.push_back(Frame{id, nullptr, nullptr, first_in_order(id)});
            return;
        }
        const NodeId *e = b + count;
        if ((flags_[id] & kSortedChildren) && b < e) {
            const NodeId *it = std::upper_bound(
                b, e, offset, [&](std::uint64_t o, NodeId c) { return o < span(c).begin; });
            if (it == b) {
                b = e;
            } else {
                b = it - 1;
                e = it;
            }
        }
        stack.push_back(Frame{id, b, e, kNoNode});
    };
    push(root);
    while (!stack.empty()) {
        Frame &f = stack.back();
        NodeId c = kNoNode;
        if (f.next < f.end) {
            c = *f.next++;
        } else if (f.walk != kNoNode) {
            c = f.walk;
            f.walk = next_in_order(c);
        }
        if (c != kNoNode) {
            if (holds(c)) push(c);
            continue;
        }
        if (record_contains(record(f.id), offset)) return f.id;
        stack.pop_back();
    }
    return kNoNode;
}

std::size_t DumpStore::memory_used() const {
    return in_memory_text_ + nodes_.capacity() * sizeof(Node) + flags_.capacity() +
           levels_.capacity() + wide_levels_.capacity() * sizeof(Wide) + headers_.capacity() +
           wide_headers_.capacity() * sizeof(Wide) + segments_.capacity() * sizeof(Segment) +
           children_.capacity() * sizeof(NodeId) + families_.capacity() * sizeof(Family) +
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

ItemRecord DumpStore::grafted_record(NodeId id) const {
    return grafts_->record(id);
}

DumpStore::NodeId DumpStore::grafted_parent(NodeId id) const {
    return grafts_->parent(id);
}

}  // namespace varnel
