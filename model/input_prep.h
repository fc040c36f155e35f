// Turning a user's file into the engine's input: which form the file is in
// (binary DER/BER, PEM armour, bare base64, hex text) and the octets of each
// of its blocks. Pure functions on the file's bytes: no windows, no Qt, no
// file access.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// How the file holds its data.
enum class InputForm {
    empty,     // no octets at all: one empty block, run through the engine as it is
    der,       // binary DER/BER: one block, the file unchanged
    pem,       // PEM armour: one block per BEGIN line, in file order
    base64,    // bare base64 text (standard or URL-safe alphabet): one block
    hex_text,  // pairs of hex digits: one block
    nothing,   // text that is none of the above: no blocks, see first_line
};

// Character encoding of a text file, taken from its byte order mark.
enum class TextEncoding {
    plain,     // no byte order mark: the octets as they are (ASCII, UTF-8, ...)
    utf8_bom,  // UTF-8 with its byte order mark (3 octets skipped)
    utf16le,   // UTF-16 little endian with its byte order mark
    utf16be,   // UTF-16 big endian with its byte order mark
};

// Octets [begin, end) of the file.
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
    bool operator==(const ByteRange &) const = default;
};

// One RFC 1421 header line inside PEM armour ("Proc-Type: 4,ENCRYPTED"):
// the name before the colon, the value after it without surrounding blanks,
// continuation lines joined with one blank.
struct PemHeader {
    std::string name;
    std::string value;
    bool operator==(const PemHeader &) const = default;
};

// What is wrong with a block; the block is still given with what could be
// decoded.
enum class InputProblemKind {
    end_missing,         // PEM: no END line before the next BEGIN line or the end of the file
    label_mismatch,      // PEM: END label (detail) differs from the BEGIN label
    bad_characters,      // PEM body: `count` characters that are no base64 digit, skipped
    data_after_padding,  // PEM body: `count` digits after the closing "=", ignored
    truncated_base64,    // base64: one digit left over at the end (6 bits, no octet), dropped
    odd_hex_digits,      // hex text: an odd number of digits; the last one is dropped
    no_data,             // PEM: the armour holds no data
};

struct InputProblem {
    InputProblemKind kind{};
    std::size_t offset = 0;  // in the file: where the problem is (its first character)
    std::size_t count = 0;   // characters concerned (UTF-16: code units) where that
                             // means something, else 0
    std::string detail;      // label_mismatch: the END line's label
    bool operator==(const InputProblem &) const = default;
};

// One unit of data for the engine: a PEM block, or the whole file.
struct InputBlock {
    // PEM: the BEGIN line's label ("CERTIFICATE"); empty otherwise.
    std::string label;
    // 0-based position among the file's blocks, and their number.
    std::size_t index = 0;
    std::size_t count = 1;
    // Decoded octets (for an encrypted block its ciphertext).
    std::string bytes;
    // The block's text in the file: PEM from "-----BEGIN" through the END
    // line's closing dashes (without END line: through its last non-blank
    // character); base64 and hex text from the first to the last non-blank
    // character; der and empty the whole file.
    ByteRange source;
    // PEM: RFC 1421 headers in order, skipped for decoding.
    std::vector<PemHeader> headers;
    // PEM: "Proc-Type: 4,ENCRYPTED": the octets are ciphertext, not for the
    // engine.
    bool encrypted = false;
    std::vector<InputProblem> problems;
};

// What the recogniser found in a file.
struct RecognisedInput {
    InputForm form = InputForm::empty;
    TextEncoding encoding = TextEncoding::plain;
    std::vector<InputBlock> blocks;  // in file order; empty only for InputForm::nothing
    // InputForm::nothing: the first non-blank line of the text (UTF-8, blanks
    // trimmed, control characters as blanks, invalid UTF-8 as U+FFFD, cut
    // after 60 characters with "…"); empty when the text is blank.
    std::string first_line;
};

// Recognises the form of a file and decodes its blocks, in this order:
// empty file; byte order mark (UTF-16 text is read as text); PEM armour
// anywhere when the text before the first BEGIN line is text; hex text; bare
// base64 whose octets begin with a whole ASN.1 item; binary octets (DER/BER;
// also text without byte order mark that is whole items of definite length
// one after the other); else nothing. Takes the file by value so that a
// binary file moves into its block uncopied; the text of a file read as
// text (PEM, hex text, base64) is moved to `*text` when one is given.
RecognisedInput recognise_input(std::string file_bytes, std::string *text = nullptr);

// Name of the form as the status bar gives it: "DER", "PEM, 3 blocks",
// "PEM, 1 block", "base64", "hex text", "empty file", "not ASN.1".
std::string form_name(const RecognisedInput &input);

// Name of a block as its top-level item shows it: PEM "CERTIFICATE 2/3";
// other forms the form's name.
std::string block_name(const RecognisedInput &input, const InputBlock &block);

// English text of a problem, for the console: "END line missing",
// "END label \"X\" differs from BEGIN label \"Y\"", ...
std::string problem_text(const InputBlock &block, const InputProblem &problem);

// Why nothing was recognised, for the failure message: "text: <first line>",
// or "blank text".
std::string recognition_hint(const RecognisedInput &input);

// The input the engine gets and the hex view shows, for a loader that runs the
// engine once and shows one item: the first block's decoded octets, or the
// file unchanged when it is binary or nothing was recognised.
struct PreparedInput {
    // Set when the file was text (PEM, base64, hex text) and `bytes` holds its
    // decoded octets; clear when `bytes` is the file unchanged.
    bool text = false;
    std::string bytes;
};

PreparedInput prepare_input(std::string file_bytes);

}  // namespace varnel
