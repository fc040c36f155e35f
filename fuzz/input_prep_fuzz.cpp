// Fuzz target: recognising a user's file (PEM armour anywhere, bare base64,
// hex text, UTF-8 and UTF-16 byte order marks, binary, nothing).
//
// Besides running the recogniser under the sanitizers, the target holds its
// result to properties every answer must have, to the same answer for the
// same text in UTF-16, and to round trips of the input's octets through PEM
// armour, hex text and base64 written here.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/property_check.h"
#include "model/input_prep.h"

namespace {

using varnel::InputBlock;
using varnel::InputForm;
using varnel::RecognisedInput;

bool valid_utf8_without_controls(std::string_view s, std::size_t &chars) {
    chars = 0;
    for (std::size_t i = 0; i < s.size(); ++chars) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F) return false;
            ++i;
            continue;
        }
        const std::size_t more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        if (more == 0 || s.size() - i <= more) return false;
        for (std::size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

// What every answer holds, whatever the input.
void check_answer(std::string_view file, const RecognisedInput &in) {
    check((in.form == InputForm::empty) == file.empty());
    switch (in.form) {
        case InputForm::nothing:
            check(in.blocks.empty());
            break;
        case InputForm::pem:
            check(!in.blocks.empty());
            break;
        default:
            check(in.blocks.size() == 1);
            break;
    }
    std::size_t previous_end = 0;
    for (std::size_t i = 0; i < in.blocks.size(); ++i) {
        const InputBlock &b = in.blocks[i];
        check(b.index == i && b.count == in.blocks.size());
        // Every block's text lies inside the file, blocks in file order.
        check(b.source.begin <= b.source.end && b.source.end <= file.size());
        check(previous_end <= b.source.begin);
        previous_end = b.source.end;
        for (const varnel::InputProblem &p : b.problems) {
            check(b.source.begin <= p.offset && p.offset <= b.source.end);
            (void)varnel::problem_text(b, p);
        }
        check(!b.encrypted || !b.headers.empty());
        check(in.form == InputForm::pem || (b.label.empty() && b.headers.empty()));
        (void)varnel::block_name(in, b);
        switch (in.form) {
            case InputForm::der:
                check(b.bytes == file && b.source.begin == 0 && b.source.end == file.size());
                break;
            case InputForm::empty:
                check(b.bytes.empty());
                break;
            case InputForm::hex_text:
                check(b.bytes.size() <= b.source.size() / 2 + 1);
                break;
            default:
                check(b.bytes.size() <= b.source.size());
                break;
        }
        if (in.form == InputForm::pem && (in.encoding == varnel::TextEncoding::plain ||
                                          in.encoding == varnel::TextEncoding::utf8_bom))
            check(file.substr(b.source.begin, 5) == "-----");
    }
    std::size_t chars = 0;
    check(valid_utf8_without_controls(in.first_line, chars) && chars <= 61);
    check(in.form == InputForm::nothing || in.first_line.empty());
    (void)varnel::form_name(in);
    (void)varnel::recognition_hint(in);
}

// The same text in UTF-16 gives the same answer, offsets mapped into the
// longer file (text forms only: binary is not text in either encoding).
void check_utf16(std::string_view file, const RecognisedInput &in) {
    if (in.form == InputForm::der || in.form == InputForm::empty) return;
    for (unsigned char c : file)
        if (c >= 0x80) return;
    const bool big_endian = !file.empty() && (file[0] & 1);
    std::string wide = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : file) {
        wide += big_endian ? '\0' : c;
        wide += big_endian ? c : '\0';
    }
    const RecognisedInput w = varnel::recognise_input(wide);
    check_answer(wide, w);
    check(w.form == in.form && w.blocks.size() == in.blocks.size());
    check(w.first_line == in.first_line);
    auto map = [](std::size_t offset) { return 2 + 2 * offset; };
    for (std::size_t i = 0; i < in.blocks.size(); ++i) {
        const InputBlock &a = in.blocks[i], &b = w.blocks[i];
        check(a.bytes == b.bytes && a.label == b.label && a.headers == b.headers);
        check(a.encrypted == b.encrypted && a.problems.size() == b.problems.size());
        check(map(a.source.begin) == b.source.begin && map(a.source.end) == b.source.end);
        for (std::size_t k = 0; k < a.problems.size(); ++k) {
            check(a.problems[k].kind == b.problems[k].kind);
            check(map(a.problems[k].offset) == b.problems[k].offset);
            check(a.problems[k].count == b.problems[k].count);
        }
    }
}

std::string base64(std::string_view bytes) {
    return QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString();
}

// The input's octets written as PEM (line width, line ends and line prefix
// taken from the first octet), as hex text and as bare base64 come back.
void check_round_trips(std::string_view bytes) {
    if (bytes.empty()) return;
    const unsigned shape = static_cast<unsigned char>(bytes[0]);
    const std::size_t width = 4 + (shape & 63);
    const char *eol = (shape & 64) ? "\r\n" : (shape & 128) ? "\r" : "\n";
    const char *prefix = (shape % 3 == 0) ? "" : (shape % 3 == 1) ? "  " : "> ";
    const std::string text = base64(bytes);
    std::string pem = std::string("intro\n") + prefix + "-----BEGIN FUZZ-----" + eol;
    for (std::size_t i = 0; i < text.size(); i += width)
        pem += prefix + text.substr(i, width) + eol;
    pem += std::string(prefix) + "-----END FUZZ-----" + eol;
    const RecognisedInput p = varnel::recognise_input(pem);
    check(p.form == InputForm::pem && p.blocks.size() == 1);
    check(p.blocks[0].bytes == bytes && p.blocks[0].problems.empty());
    check(p.blocks[0].label == "FUZZ");

    static const char hex_digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += (shape & 1) ? " 0x" : (shape & 2) ? ":" : "";
        hex += hex_digits[c >> 4];
        hex += hex_digits[c & 15];
    }
    const RecognisedInput h = varnel::recognise_input(hex);
    check(h.form == InputForm::hex_text && h.blocks.size() == 1);
    check(h.blocks[0].bytes == bytes && h.blocks[0].problems.empty());

    const RecognisedInput b = varnel::recognise_input(text + eol);
    check_answer(text + eol, b);
    // Hex text when it is made of hex digits only; DER when its own octets
    // happen to be whole items; nothing when the octets are not ASN.1.
    check(b.form != InputForm::pem && b.form != InputForm::empty);
    if (b.form == InputForm::base64) check(b.blocks[0].bytes == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string file(reinterpret_cast<const char *>(data), size);
    const RecognisedInput in = varnel::recognise_input(file);
    check_answer(file, in);
    check_utf16(file, in);
    check_round_trips(file);

    const varnel::PreparedInput prepared = varnel::prepare_input(file);
    if (in.form == InputForm::der || in.form == InputForm::nothing)
        check(!prepared.text && prepared.bytes == file);
    else
        check(prepared.text && prepared.bytes == in.blocks.front().bytes);
    return 0;
}
