// Copying and saving an item: its bytes, their text forms (hex, base64,
// PEM), a PEM label chosen from the item's shape, and the item's dump text.
// No windows; everything is decided from the dump store (labels and tree),
// never by reading the bytes as ASN.1.
//
//   const ItemBytes b = item_bytes(store, id, load.bytes);  // load: LoadResult
//   if (!b.complete) ...                  // the range reaches past the shown bytes
//   to_hex_text(b.bytes);                 // "30 82 03 9E 30 82 02 86 ...\n..."
//   to_base64(b.bytes);                   // "MIIDnjCCAoag..."
//   to_pem(b.bytes, pem_label_for(store, id));
//   dump_text_of_subtree(store, id);      // "^0 0 4 926 : SEQUENCE\n^1 4 4 646 : ..."
//
// Texts are std::string: ASCII for the byte forms, the dump's own bytes for
// the dump text (turn it into a QString with dump_text_to_qstring). Line ends
// are line feeds; none of the forms but PEM ends with one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/dump_store.h"

namespace varnel {

struct ItemBytes {
    // The item's range as its record gives it: [begin, end), both unsigned
    // 32-bit numbers. An end that does not lie after begin (a negative or
    // wrapping length) leaves the range empty.
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    // The part of the range that lies within the shown bytes (a view into
    // them): the whole item unless the range reaches past their end.
    std::string_view bytes;
    // The whole range lies within the shown bytes and is not empty.
    bool complete = false;
    // The item has an indefinite length (content length 0 and items below
    // it): its range runs to the end of the last item below it, its
    // end-of-contents octets, rather than stopping after its header.
    bool indefinite = false;
};

// The bytes of the item: [offset, offset + header length + content length)
// of `shown` (LoadResult::bytes: the decoded octets for base64 input).
ItemBytes item_bytes(const DumpStore &store, DumpStore::NodeId id, std::string_view shown);

// Upper-case hex pairs separated by blanks, per_line pairs to a line (lines
// joined by line feeds, none after the last); per_line 0 puts all on one line.
std::string to_hex_text(std::string_view bytes, std::size_t per_line = 16);

// Standard base64 alphabet with "=" padding, on one line.
std::string to_base64(std::string_view bytes);

// "-----BEGIN <label>-----", base64 lines of 64 characters, "-----END
// <label>-----", each line ended by a line feed.
std::string to_pem(std::string_view bytes, std::string_view label);

// The PEM label for an item, from its label and those of the items below it:
//   "CERTIFICATE"          SEQUENCE { SEQUENCE { [[CONTEXT 0]] INTEGER SEQUENCE
//                          SEQUENCE SEQUENCE SEQUENCE SEQUENCE ... }
//                          SEQUENCE { OBJECT_IDENTIFIER ... } BIT_STRING }
//   "CERTIFICATE REQUEST"  the same outer shape, first part exactly
//                          { INTEGER SEQUENCE SEQUENCE [CONTEXT 0] }
//   "X509 CRL"             the same outer shape, first part
//                          { [INTEGER] SEQUENCE SEQUENCE UTCTime|GeneralizedTime ... }
//   "PUBLIC KEY"           SEQUENCE { SEQUENCE { OBJECT_IDENTIFIER ... } BIT_STRING }
//   "PRIVATE KEY"          SEQUENCE { INTEGER SEQUENCE { OBJECT_IDENTIFIER ... }
//                          OCTET_STRING ... }
//   kNeutralPemLabel       anything else.
inline constexpr std::string_view kNeutralPemLabel = "ASN1 DATA";
std::string_view pem_label_for(const DumpStore &store, DumpStore::NodeId id);

// The item's part of the dump: for the item and every item below it, in dump
// order, its record line ("^level offset header content : label") and its
// continuation lines as read, with line feeds for line ends.
std::string dump_text_of_subtree(const DumpStore &store, DumpStore::NodeId id);

}  // namespace varnel
