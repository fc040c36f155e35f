// Pieces of the input recogniser that read text: the file's text encoding,
// what counts as text, base64 and hex text decoding, and the first line of a
// text for messages. Internal to the recogniser (input_prep.h is the API).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/input_prep.h"

namespace varnel::input {

// The file as text, one octet per character, and where each character lies
// in the file. UTF-16 text is narrowed: a code unit below 0x80 becomes that
// octet, any other unit the octet 0x80 (no digit, no armour, but text).
struct SourceText {
    std::string_view text;
    std::string narrowed;  // the text's storage for UTF-16 files
    TextEncoding encoding = TextEncoding::plain;
    std::size_t base = 0;   // file offset of the first character
    std::size_t scale = 1;  // file octets per character

    // File offset of character `i` (or of the end when i is the text's size).
    std::size_t file_offset(std::size_t i) const { return base + scale * i; }
};

// Reads the byte order mark: UTF-8 is skipped, UTF-16 narrowed. The result
// points into `file` unless the file is UTF-16.
SourceText source_text(std::string_view file);

inline bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
inline bool is_line_end(char c) {
    return c == '\n' || c == '\r';
}
inline bool is_space(char c) {
    return is_blank(c) || is_line_end(c) || c == '\v' || c == '\f';
}

// True when no octet is a control character other than tab, line feed,
// vertical tab, form feed, carriage return, Ctrl-Z (DOS end of file) and
// escape (coloured logs), nor DEL. Octets from 0x80 up count as text (any 8-bit encoding). DER
// almost always fails this: its length octets and usual tags are control octets.
bool is_text(std::string_view s);

// The octets begin with a whole ASN.1 item: identifier octets (X.690 8.1.2)
// not end-of-contents, a high tag number in at most four octets without a
// leading 0x80; length octets (8.1.3) not the reserved 0xFF, a long form in
// at most eight octets, the indefinite form only on a constructed item
// (8.1.3.2 a), a definite length that ends within `total` octets (`bytes`
// may be the first part of them).
bool begins_whole_asn1_item(std::string_view bytes, std::size_t total);

// The octets are whole ASN.1 items of definite length one after the other,
// the last one ending at the end.
bool is_asn1_items(std::string_view bytes);

// Base64 decoding that goes on over pieces of text (the lines of a PEM body)
// and keeps account of what it could not use. Blanks and line ends are
// skipped; "=" closes the data.
class Base64Decoder {
  public:
    Base64Decoder(std::string &out, bool url_safe) : out_(out), url_safe_(url_safe) {}

    // Decodes `piece`, whose first character is character `pos` of the text.
    void feed(std::string_view piece, std::size_t pos);
    // Writes what the last group of digits holds (bits below an octet are
    // dropped).
    void finish();

    std::size_t digits = 0;         // base64 digits used
    std::size_t last_digit = 0;     // position of the last of them
    std::size_t bad = 0;            // octets that are no digit, skipped
    std::size_t first_bad = 0;      // position of the first of them
    std::size_t after_padding = 0;  // digits after "=", ignored
    std::size_t first_after = 0;    // position of the first of them

  private:
    std::string &out_;
    bool url_safe_;
    bool closed_ = false;    // "=" seen
    std::uint32_t acc_ = 1;  // marker bit above the gathered 6-bit values
};

// Bare base64 text: only digits of one alphabet (standard or URL-safe),
// blanks and line ends, "=" only at the end. `url_safe` tells the alphabet,
// `digits` counts the digits.
bool is_bare_base64(std::string_view text, bool &url_safe, std::size_t &digits);

// Hex text: pairs of hex digits separated by nothing, blanks, colons or line
// ends, each group optionally with a "0x" prefix. Returns false at the first
// character that does not belong, or when there is no digit at all;
// otherwise `out` holds the octets, `digits` the number of digits and
// `last_digit` the position of the last one.
bool decode_hex_text(std::string_view text, std::string &out, std::size_t &digits,
                     std::size_t &last_digit);

// First and one-past-last non-blank character of the text (both 0 when it
// has none).
void trim_range(std::string_view text, std::size_t &begin, std::size_t &end);

// The first non-blank line of the text as UTF-8 for a message: blanks
// trimmed, control characters (C0, DEL, C1) as blanks, invalid UTF-8 as U+FFFD, cut after
// `max_chars` characters with "…". UTF-16 lines are read from `file`.
std::string first_text_line(const SourceText &src, std::string_view file,
                            std::size_t max_chars = 60);

}  // namespace varnel::input
