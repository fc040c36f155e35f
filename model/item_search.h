// Search over a dump store (not over widgets): text in items' labels and
// value lines, and byte sequences in the shown bytes. No windows.
//
//   const ItemSearch search(query_utf8);            // prepare once per query
//   NodeId hit = search.find(store, current, true); // next, wrapping; kNoNode: none
//   hit = search.find(store, current, false);       // previous, wrapping
//
//   auto needle = parse_hex_query("30 82 01 0A");   // or "3082010a"
//   auto at = find_bytes(bytes, *needle, caret + 1, true);
//
// Either search also runs in slices, for a window that must not wait for a
// walk over millions of items or tens of megabytes (same result as the
// calls above for the same query, start and direction):
//
//   ItemSearch::Walk walk(search, store, current, true, &names);
//   while (!walk.step(4096)) show(walk.read(), walk.total());  // or stop here
//   NodeId hit = walk.hit();
//
//   ByteSearch bytes_walk(bytes, *needle, caret + 1, true);
//   while (!bytes_walk.step(1 << 20)) ...;  // then bytes_walk.hit()
//
// Text matching: the query, with blanks around it trimmed, is a substring of
// the item's label ("SEQUENCE", "[CONTEXT 0]") or of one of its continuation
// lines, compared byte by byte with ASCII letters in either case and "_"
// equal to a blank (so "bit string" finds "BIT_STRING"). Bytes beyond ASCII
// compare exactly, so give the query as UTF-8 (QString::toUtf8()), which is
// what the engine writes. That finds an OID's name ("commonName"), its arcs as
// the dump shows them ("2 5 4 3"), a number ("65537"), a time, a string or a
// piece of a hex row ("8A 93"). A query of numbers joined by dots
// ("2.5.4.3") also finds those arcs as the dump prints them, in "(2 5 4 3)"
// or at the start of a line, either whole or as the leading arcs of a longer
// identifier ("2.5.4" finds "(2 5 4 3)" but not "(1 2 5 4 3)" or "(2 5 4 30)"
// for "2.5.4.3").
//
// With the document's FieldNames given, an item also matches when the query
// is part of its field name, CHOICE alternative or type name from the
// definitions ("subjectAltName", "notAfter", "TBSCertificate"). Names are
// bound as the search walks (a path of bindings, nothing kept per item);
// a query that is part of no name in the definitions binds nothing.
//
// A search walks the store's text in dump order (the tree's pre-order) and
// allocates nothing per item; a search that finds nothing reads each item
// once (about a second for the 5,000,000 items of a 1,000,000-entry CRL,
// more when field names are bound along the way: a window walks it in
// slices). A match never spans two lines.
//
// Go-to-offset text ("1234", "0x4D2", blanks around allowed; junk and
// overflow refused) is read by hex::parseOffset in model/hex_text.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/dump_store.h"
#include "model/field_names.h"

namespace varnel {

class ItemSearch {
  public:
    class Walk;

    explicit ItemSearch(std::string_view query);

    // True for a query of nothing but blanks, which matches no item.
    bool empty() const { return plain_.folded.empty(); }

    bool matches(const DumpStore &store, DumpStore::NodeId id) const;
    // Also by field name (see above).
    bool matches(const DumpStore &store, DumpStore::NodeId id, const FieldNames &names) const;

    // The next (forward) or previous matching item after `from` in dump
    // order, wrapping around the ends; `from` itself comes last, so a lone
    // match is found again. From kNoNode (no current item) a forward search
    // starts at the first item and a backward one at the last. kNoNode when
    // no item matches.
    DumpStore::NodeId find(const DumpStore &store, DumpStore::NodeId from, bool forward,
                           const FieldNames *names = nullptr) const;

  private:
    friend class Walk;
    struct Pattern {
        std::string folded;                     // the needle, case-folded
        std::array<std::uint32_t, 256> skip{};  // Horspool shifts by folded byte
        bool whole_arcs = false;                // match only at arc boundaries
    };
    static Pattern make_pattern(std::string_view needle, bool whole_arcs);
    static bool occurs(const Pattern &p, std::string_view text);
    bool matches_text(std::string_view text) const;
    bool matches_binding(const schema::Binding &b) const;

    Pattern plain_;
    std::optional<Pattern> arcs_;  // "2.5.4.3" as "2 5 4 3"
};

// One find() walked a few items at a time. It keeps the query, and refers to
// the store and the field names, which must outlive it (drop it when the
// document is about to reload or its names change). Items added to the store
// after it started are not read.
class ItemSearch::Walk {
  public:
    using NodeId = DumpStore::NodeId;

    Walk(const ItemSearch &search, const DumpStore &store, NodeId from, bool forward,
         const FieldNames *names = nullptr);

    // Reads at most `items` more items; true once the walk is over (a match
    // found, or every item read).
    bool step(std::size_t items);
    bool done() const { return done_; }
    // The match found, or kNoNode (none, or not yet).
    NodeId hit() const { return hit_; }
    // Items read so far, of at most total().
    std::size_t read() const { return steps_; }
    std::size_t total() const { return n_; }

  private:
    ItemSearch search_;
    const DumpStore &store_;
    std::optional<FieldNames::Walker> walker_;  // only when some name could match
    std::size_t n_;
    std::size_t start_ = 0;  // the item before the first one read
    bool forward_;
    std::size_t steps_ = 0;
    bool done_ = false;
    NodeId hit_ = DumpStore::kNoNode;
};

// A byte sequence typed as hex ("30 82 01 0A", "3082010a"; pairs of digits,
// blanks between pairs) as bytes; nothing for empty, odd or other input.
std::optional<std::string> parse_hex_query(std::string_view text);

// Where needle occurs in bytes. Forward: the first occurrence starting at or
// after `from`, else the first one in the data. Backward: the last one
// starting at or before `from`, else the last one in the data. A `from` past
// the end counts as the end. So step to the next hit with from = hit + 1 and
// to the previous with from = hit - 1 (which from 0 wraps to the end).
// Nothing for an empty needle or no occurrence.
std::optional<std::uint64_t> find_bytes(std::string_view bytes, std::string_view needle,
                                        std::uint64_t from, bool forward);

// find_bytes() in slices. Refers to `bytes`, which must outlive it; keeps
// its own copy of the needle.
class ByteSearch {
  public:
    ByteSearch(std::string_view bytes, std::string_view needle, std::uint64_t from, bool forward);

    // Tries at most `positions` more starting positions; true once the
    // search is over (found, or every position tried).
    bool step(std::size_t positions);
    bool done() const { return done_; }
    std::optional<std::uint64_t> hit() const { return hit_; }
    // Positions tried so far, of total().
    std::uint64_t read() const { return read_; }
    std::uint64_t total() const { return total_; }

  private:
    // Starting positions [begin, end), tried upwards going forward and
    // downwards going backward.
    struct Range {
        std::size_t begin = 0, end = 0;
    };
    // Tries the `count` positions of the range at its near end and drops
    // them from it.
    std::optional<std::size_t> scan(Range &r, std::size_t count) const;

    std::string_view bytes_;
    std::string needle_;
    bool forward_;
    Range ranges_[2];  // the first from `from` on, the second wrapped round
    int range_ = 0;
    std::uint64_t read_ = 0;
    std::uint64_t total_ = 0;
    bool done_ = false;
    std::optional<std::uint64_t> hit_;
};

}  // namespace varnel
