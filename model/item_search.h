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
// once (0.2 to 0.7 s for the 5,000,000 items of a 1,000,000-entry CRL, the
// shorter the query the longer: worth a busy cursor). A match never spans two
// lines.
//
// Go-to-offset text ("1234", "0x4D2", blanks around allowed; junk and
// overflow refused) is read by hex::parseOffset in model/hex_text.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/dump_store.h"
#include "model/field_names.h"

namespace varnel {

class ItemSearch {
  public:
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

}  // namespace varnel
