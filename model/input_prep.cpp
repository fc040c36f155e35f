#include "model/input_prep.h"

#include <limits>

#include "model/input_text.h"
#include "model/pem_armour.h"

namespace varnel {

namespace {

using input::SourceText;

InputBlock whole_text_block(const SourceText &src) {
    InputBlock block;
    std::size_t begin = 0, end = 0;
    input::trim_range(src.text, begin, end);
    block.source = {src.file_offset(begin), src.file_offset(end)};
    return block;
}

bool read_pem(const SourceText &src, RecognisedInput &out) {
    input::PemMarker first;
    if (!input::find_pem_marker(src.text, 0, true, first)) return false;
    // Armour inside binary data (a PEM text held in some item) is the
    // binary's business.
    if (!input::is_text(src.text.substr(0, first.start))) return false;
    out.form = InputForm::pem;
    out.blocks = input::read_pem_blocks(src, first);
    return true;
}

bool read_hex_text(const SourceText &src, RecognisedInput &out) {
    InputBlock block = whole_text_block(src);
    std::size_t digits = 0, last = 0;
    if (!input::decode_hex_text(src.text, block.bytes, digits, last)) return false;
    if (digits % 2 != 0)
        block.problems.push_back({InputProblemKind::odd_hex_digits, src.file_offset(last), 1, {}});
    out.form = InputForm::hex_text;
    out.blocks.push_back(std::move(block));
    return true;
}

// The octets of the text's first base64 digits (at least 16 when the text
// has them: enough for any item header), in the alphabet that reads them
// without fault; false when neither does.
bool decode_base64_head(std::string_view text, std::string &head, bool &url_safe) {
    for (const bool url : {false, true}) {
        head.clear();
        input::Base64Decoder decoder(head, url);
        for (std::size_t i = 0; i < text.size() && head.size() < 16 && decoder.bad == 0; i += 64)
            decoder.feed(text.substr(i, 64), i);
        decoder.finish();
        if (decoder.bad == 0) {
            url_safe = url;
            return true;
        }
    }
    return false;
}

// Bare base64 is taken only when its octets begin with a whole ASN.1 item:
// ordinary words and names are made of base64 digits too. The first item's
// header is read from the first digits before the whole text is looked at.
bool read_base64(const SourceText &src, RecognisedInput &out) {
    std::string head;
    bool url_safe = false;
    if (!decode_base64_head(src.text, head, url_safe) ||
        !input::begins_whole_asn1_item(head, std::numeric_limits<std::size_t>::max()))
        return false;
    std::size_t digits = 0;
    bool url_text = false;
    if (!input::is_bare_base64(src.text, url_text, digits) || url_text != url_safe) return false;
    const std::size_t total = digits / 4 * 3 + (digits % 4 == 0 ? 0 : digits % 4 - 1);
    if (!input::begins_whole_asn1_item(head, total)) return false;

    InputBlock block = whole_text_block(src);
    input::Base64Decoder decoder(block.bytes, url_safe);
    decoder.feed(src.text, 0);
    decoder.finish();
    if (decoder.digits % 4 == 1)
        block.problems.push_back(
            {InputProblemKind::truncated_base64, src.file_offset(decoder.last_digit), 1, {}});
    out.form = InputForm::base64;
    out.blocks.push_back(std::move(block));
    return true;
}

}  // namespace

RecognisedInput recognise_input(std::string file_bytes, std::string *text) {
    RecognisedInput out;
    if (file_bytes.empty()) {
        out.form = InputForm::empty;
        out.blocks.emplace_back();
        return out;
    }
    {
        const SourceText src = input::source_text(file_bytes);
        out.encoding = src.encoding;
        if (read_pem(src, out) || read_hex_text(src, out) || read_base64(src, out)) {
            if (text) *text = std::move(file_bytes);
            return out;
        }
        // Text, unless its octets are whole items one after the other (DER
        // made of printable octets; text does that only by rare chance, a
        // byte order mark never).
        if (input::is_text(src.text) &&
            (src.encoding != TextEncoding::plain || !input::is_asn1_items(file_bytes))) {
            out.form = InputForm::nothing;
            out.first_line = input::first_text_line(src, file_bytes);
            return out;
        }
    }
    out.form = InputForm::der;
    out.encoding = TextEncoding::plain;
    InputBlock block;
    block.source = {0, file_bytes.size()};
    block.bytes = std::move(file_bytes);
    out.blocks.push_back(std::move(block));
    return out;
}

std::string form_name(const RecognisedInput &input) {
    switch (input.form) {
        case InputForm::empty:
            return "empty file";
        case InputForm::der:
            return "DER";
        case InputForm::pem:
            return "PEM, " + std::to_string(input.blocks.size()) +
                   (input.blocks.size() == 1 ? " block" : " blocks");
        case InputForm::base64:
            return "base64";
        case InputForm::hex_text:
            return "hex text";
        case InputForm::nothing:
            return "not ASN.1";
    }
    return {};
}

std::string block_name(const RecognisedInput &input, const InputBlock &block) {
    if (input.form != InputForm::pem) return form_name(input);
    return block.label + ' ' + std::to_string(block.index + 1) + '/' + std::to_string(block.count);
}

std::string problem_text(const InputBlock &block, const InputProblem &problem) {
    const std::string at = " at offset " + std::to_string(problem.offset);
    const std::string n = std::to_string(problem.count);
    switch (problem.kind) {
        case InputProblemKind::end_missing:
            return "END line missing" + at;
        case InputProblemKind::label_mismatch:
            return "END label \"" + problem.detail + "\" differs from BEGIN label \"" +
                   block.label + "\"" + at;
        case InputProblemKind::bad_characters:
            return n + " characters that are not base64 skipped" + at;
        case InputProblemKind::data_after_padding:
            return n + " base64 digits after the closing \"=\" ignored" + at;
        case InputProblemKind::truncated_base64:
            return "base64 ends with a lone digit" + at;
        case InputProblemKind::odd_hex_digits:
            return "odd number of hex digits, the last one dropped" + at;
        case InputProblemKind::no_data:
            return "no data inside the armour" + at;
    }
    return {};
}

std::string recognition_hint(const RecognisedInput &input) {
    return input.first_line.empty() ? "blank text" : "text: " + input.first_line;
}

PreparedInput prepare_input(std::string file_bytes) {
    std::string original = file_bytes;
    RecognisedInput in = recognise_input(std::move(file_bytes));
    PreparedInput p;
    switch (in.form) {
        case InputForm::der:
            p.bytes = std::move(in.blocks.front().bytes);
            return p;
        case InputForm::nothing:
            p.bytes = std::move(original);
            return p;
        default:
            break;
    }
    p.text = true;
    p.bytes = std::move(in.blocks.front().bytes);
    return p;
}

}  // namespace varnel
