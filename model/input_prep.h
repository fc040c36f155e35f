// Turning a user's file into the engine's input: PEM armour, base64
// classification and decoding. No windows, no Qt.
#pragma once

#include <string>
#include <string_view>

namespace varnel {

// The input the engine gets and the hex view shows.
struct PreparedInput {
    // Set when the file was base64 text (armoured or bare) and `bytes` holds
    // its decoded octets; clear when `bytes` is the file unchanged.
    bool text = false;
    std::string bytes;
};

// Class of one octet in base64 text: 0..63 are digit values.
enum : signed char { kBase64End = -1, kBase64Skip = -2, kBase64Invalid = -3 };
signed char base64_class(unsigned char octet);

// The body of the first PEM block when the file begins with "-", else the
// whole file. The result points into `file`.
std::string_view pem_body(std::string_view file);

// True when every octet of the body is a base64 digit, "=", tab, CR or LF.
bool is_base64_body(std::string_view body);

// Decodes base64 text: CR, LF and tab are skipped, "=" ends the data, and
// bits below a whole octet at the end are dropped unchecked. Never longer
// than the body.
std::string decode_base64_body(std::string_view body);

// The whole preparation: text flag and decoded octets, or the file as it is.
// An empty file counts as text with an empty body (empty output).
PreparedInput prepare_input(std::string file_bytes);

}  // namespace varnel
