// Texts of the tree's extra columns: a one-line preview of an item's value
// and its offset. No windows.
//
//   value_preview(store, id)        // "commonName (2 5 4 3)", "65537",
//                                   // "2026-12-13 00:55:12 GMT",
//                                   // "54 5B 22 DD D9 41 31 16 8A 93 96 6E 74 31 8B CE…"
//   offset_text(store.record(id))   // "4294967295" for a record offset of -1
//   offset_text(record, true)       // "0x2A"
//
// The preview is the item's first value line: the first continuation line
// that is neither blank nor a diagnostic ("Error: ", "Warning: "), with its
// blanks and line end trimmed and control characters shown as blanks. It is
// empty for an item without such a line (a constructed item, an item whose
// only lines are diagnostics). It ends in "…" when the value goes on: when the
// line is longer than max_chars (it is cut to fit, "…" included), or when the
// next line carries more of the value (it is not blank, not a diagnostic and
// not a note in parentheses such as an OID's "(X.520 attribute type)"), as
// for the second row of a hex dump or of a long string.
//
// Lengths need no helper: QString::number(record.header_length) and
// QString::number(record.content_length) show them as the dump has them
// (0 for an indefinite length, negative for a length too large to read).
#pragma once

#include <QString>

#include "model/dump_store.h"

namespace varnel {

inline constexpr int kPreviewMaxChars = 64;

// At most max_chars UTF-16 code units (never fewer than 1), "…" included;
// a surrogate pair is never split.
QString value_preview(const DumpStore &store, DumpStore::NodeId id,
                      int max_chars = kPreviewMaxChars);

// The item's offset as the unsigned 32-bit number that range tests use:
// decimal, or "0x" and upper-case hex digits.
QString offset_text(const ItemRecord &record, bool hex = false);

}  // namespace varnel
