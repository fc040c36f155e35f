#include "model/item_search.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <span>
#include <vector>

#include "model/blanks.h"
#include "model/hex_text.h"

namespace varnel {

namespace {

// ASCII letters to lower case, "_" to a blank; everything else as it is.
constexpr std::array<unsigned char, 256> make_fold() {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c - 'A' + 'a');
    t['_'] = ' ';
    return t;
}
constexpr std::array<unsigned char, 256> kFold = make_fold();

unsigned char fold(char c) {
    return kFold[static_cast<unsigned char>(c)];
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Numbers joined by single dots, at least two of them: "2.5.4.3".
bool is_dotted_arcs(std::string_view q) {
    if (q.empty() || !is_digit(q.front()) || !is_digit(q.back())) return false;
    bool dot = false;
    for (std::size_t i = 0; i < q.size(); ++i) {
        if (q[i] == '.') {
            if (q[i + 1] == '.') return false;  // the last byte is a digit, so i + 1 is in range
            dot = true;
        } else if (!is_digit(q[i])) {
            return false;
        }
    }
    return dot;
}

// Arcs as the dump prints them begin a line or follow "(", and end the line,
// close the parenthesis or go on with a further arc.
bool at_arc_boundaries(std::string_view text, std::size_t pos, std::size_t len) {
    std::size_t b = pos;
    while (b > 0 && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    if (b != 0 && text[pos - 1] != '(') return false;
    const std::size_t e = pos + len;
    return e == text.size() || text[e] == ')' || text[e] == ' ' || text[e] == '\r' ||
           text[e] == '\n';
}

}  // namespace

ItemSearch::Pattern ItemSearch::make_pattern(std::string_view needle, bool whole_arcs) {
    Pattern p;
    p.whole_arcs = whole_arcs;
    p.folded.reserve(needle.size());
    for (char c : needle) p.folded.push_back(static_cast<char>(fold(c)));
    const std::size_t m = p.folded.size();
    p.skip.fill(static_cast<std::uint32_t>(m));
    for (std::size_t i = 0; i + 1 < m; ++i)
        p.skip[static_cast<unsigned char>(p.folded[i])] = static_cast<std::uint32_t>(m - 1 - i);
    return p;
}

ItemSearch::ItemSearch(std::string_view query) {
    query = trimmed(query);
    plain_ = make_pattern(query, false);
    if (is_dotted_arcs(query)) {
        std::string blanks(query);
        std::replace(blanks.begin(), blanks.end(), '.', ' ');
        arcs_ = make_pattern(blanks, true);
    }
}

// Horspool's search over case-folded bytes.
bool ItemSearch::occurs(const Pattern &p, std::string_view text) {
    const std::size_t m = p.folded.size();
    const std::size_t n = text.size();
    if (m == 0 || m > n) return false;
    const char *needle = p.folded.data();
    const unsigned char last = static_cast<unsigned char>(needle[m - 1]);
    for (std::size_t pos = 0; pos + m <= n;) {
        const unsigned char c = fold(text[pos + m - 1]);
        if (c == last) {
            std::size_t j = m - 1;
            while (j > 0 && fold(text[pos + j - 1]) == static_cast<unsigned char>(needle[j - 1]))
                --j;
            if (j == 0 && (!p.whole_arcs || at_arc_boundaries(text, pos, m))) return true;
        }
        pos += p.skip[c];
    }
    return false;
}

bool ItemSearch::matches_text(std::string_view text) const {
    return occurs(plain_, text) || (arcs_ && occurs(*arcs_, text));
}

bool ItemSearch::matches(const DumpStore &store, DumpStore::NodeId id) const {
    if (empty() || id >= store.size()) return false;
    if (matches_text(store.label(id))) return true;
    for (std::size_t k = 0, n = store.line_count(id); k < n; ++k)
        if (matches_text(store.line(id, k))) return true;
    return false;
}

bool ItemSearch::matches_binding(const schema::Binding &b) const {
    return b.valid() && (occurs(plain_, b.field) || occurs(plain_, b.alternative) ||
                         occurs(plain_, b.type_name));
}

bool ItemSearch::matches(const DumpStore &store, DumpStore::NodeId id,
                         const FieldNames &names) const {
    return matches(store, id) || (!empty() && id < store.size() && names.mayName(plain_.folded) &&
                                  matches_binding(names.binding(id)));
}

DumpStore::NodeId ItemSearch::find(const DumpStore &store, DumpStore::NodeId from, bool forward,
                                   const FieldNames *names) const {
    Walk walk(*this, store, from, forward, names);
    walk.step(SIZE_MAX);
    return walk.hit();
}

ItemSearch::Walk::Walk(const ItemSearch &search, const DumpStore &store, NodeId from, bool forward,
                       const FieldNames *names)
    : search_(search), store_(store), n_(store.size()), forward_(forward) {
    if (search_.empty() || n_ == 0) {
        n_ = 0;
        done_ = true;
        return;
    }
    // Steps 1..n read the items after `from` in the walking order; the
    // last one is `from` itself. With no current item step 1 reads the
    // first item (forward) or the last one (backward).
    if (from >= n_)
        start_ = forward ? n_ - 1 : 0;
    else
        start_ = from;
    // Names are bound along the walk only when some name could match.
    if (names && names->mayName(search_.plain_.folded)) walker_.emplace(*names);
}

bool ItemSearch::Walk::step(std::size_t items) {
    if (done_) return true;
    const std::size_t n = n_;
    const std::size_t last = items >= n - steps_ ? n : steps_ + items;
    for (std::size_t step = steps_ + 1; step <= last; ++step) {
        const auto id =
            static_cast<NodeId>(forward_ ? (start_ + step) % n : (start_ + n - step % n) % n);
        if (search_.matches(store_, id) ||
            (walker_ && search_.matches_binding(walker_->binding(id)))) {
            steps_ = step;
            hit_ = id;
            done_ = true;
            return true;
        }
    }
    steps_ = last;
    done_ = steps_ == n;
    return done_;
}

std::optional<std::string> parse_hex_query(std::string_view text) {
    const auto bytes = hex::parseHexSequence(text);
    if (!bytes) return std::nullopt;
    std::string out(bytes->size(), '\0');
    std::transform(bytes->begin(), bytes->end(), out.begin(),
                   [](std::byte b) { return static_cast<char>(b); });
    return out;
}

namespace {

std::span<const std::byte> as_byte_span(std::string_view text) {
    return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

std::optional<std::uint64_t> first_in(std::string_view bytes, std::string_view needle,
                                      std::size_t begin) {
    return hex::findSequence(as_byte_span(bytes), as_byte_span(needle), begin);
}

// The last occurrence that lies wholly within bytes[0, end).
std::optional<std::uint64_t> last_in(std::string_view bytes, std::string_view needle,
                                     std::size_t end) {
    const std::string_view part = bytes.substr(0, end);
    const auto it = std::search(part.rbegin(), part.rend(),
                                std::boyer_moore_horspool_searcher(needle.rbegin(), needle.rend()));
    if (it == part.rend()) return std::nullopt;
    return static_cast<std::uint64_t>(part.rend() - it) - needle.size();
}

}  // namespace

std::optional<std::uint64_t> find_bytes(std::string_view bytes, std::string_view needle,
                                        std::uint64_t from, bool forward) {
    ByteSearch search(bytes, needle, from, forward);
    search.step(SIZE_MAX);
    return search.hit();
}

ByteSearch::ByteSearch(std::string_view bytes, std::string_view needle, std::uint64_t from,
                       bool forward)
    : bytes_(bytes), needle_(needle), forward_(forward) {
    if (needle.empty() || needle.size() > bytes.size()) {
        done_ = true;
        return;
    }
    // Where an occurrence may start: 0..last. A `from` past the end counts
    // as the end.
    const std::size_t positions = bytes.size() - needle.size() + 1;
    if (forward) {
        // At or after `from`, else before it.
        const std::size_t split =
            static_cast<std::size_t>(std::min<std::uint64_t>(from, positions));
        ranges_[0] = {split, positions};
        ranges_[1] = {0, split};
    } else {
        // At or before `from`, else after it.
        const std::size_t split =
            static_cast<std::size_t>(std::min<std::uint64_t>(from, positions - 1)) + 1;
        ranges_[0] = {0, split};
        ranges_[1] = {split, positions};
    }
    total_ = positions;
}

std::optional<std::size_t> ByteSearch::scan(Range &r, std::size_t count) const {
    // The positions tried and the bytes an occurrence there may cover.
    const std::size_t first = forward_ ? r.begin : r.end - count;
    const std::string_view window = bytes_.substr(first, count + needle_.size() - 1);
    if (forward_)
        r.begin += count;
    else
        r.end -= count;
    const auto at =
        forward_ ? first_in(window, needle_, 0) : last_in(window, needle_, window.size());
    if (!at) return std::nullopt;
    return first + static_cast<std::size_t>(*at);
}

bool ByteSearch::step(std::size_t positions) {
    while (!done_) {
        Range &r = ranges_[range_];
        if (r.begin == r.end) {
            done_ = ++range_ == 2;
            continue;
        }
        if (positions == 0) break;
        const std::size_t count = std::min(positions, r.end - r.begin);
        const auto at = scan(r, count);
        read_ += count;
        positions -= count;
        if (at) {
            hit_ = *at;
            done_ = true;
        }
    }
    return done_;
}

}  // namespace varnel
