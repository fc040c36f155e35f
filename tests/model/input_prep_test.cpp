#include "model/input_prep.h"

#include <gtest/gtest.h>

#include "tests/model/test_files.h"

namespace varnel {
namespace {

using test::encode_base64;
using test::read_file;
using test::with_line_ends;

using P = InputProblemKind;

// Files that openssl wrote (tests/fixtures/make_fixtures.sh).
std::string fixture(const std::string &name) {
    const std::string bytes =
        read_file(std::string(VARNEL_SOURCE_DIR) + "/tests/fixtures/inputs/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// Base64 lines of `width` digits, each ended by `eol`, each after `indent`.
std::string base64_lines(const std::string &bytes, std::size_t width = 64,
                         const std::string &eol = "\n", const std::string &indent = "") {
    const std::string text = encode_base64(bytes);
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += width)
        out += indent + text.substr(i, width) + eol;
    return out;
}

std::string armour(const std::string &label, const std::string &bytes) {
    return "-----BEGIN " + label + "-----\n" + base64_lines(bytes) + "-----END " + label +
           "-----\n";
}

// The text as UTF-16 with its byte order mark (the text is ASCII).
std::string utf16(const std::string &text, bool big_endian) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) {
        out += big_endian ? '\0' : c;
        out += big_endian ? c : '\0';
    }
    return out;
}

std::string url_safe(std::string text) {
    for (char &c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return text;
}

std::string spaced_hex(const std::string &bytes, const std::string &before,
                       const std::string &between) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += between;
        out += before;
        out += digits[static_cast<unsigned char>(bytes[i]) >> 4];
        out += digits[static_cast<unsigned char>(bytes[i]) & 15];
    }
    return out;
}

// A string literal with the NUL octets in it.
template <std::size_t N>
std::string octets(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

struct ExpectedBlock {
    std::string label;
    std::string bytes;
    std::vector<P> problems = {};
    bool encrypted = false;
};

struct FormCase {
    std::string name;
    std::string file;
    InputForm form;
    std::vector<ExpectedBlock> blocks;
};

void expect_form(const FormCase &c) {
    SCOPED_TRACE(c.name);
    const RecognisedInput in = recognise_input(c.file);
    EXPECT_EQ(in.form, c.form);
    ASSERT_EQ(in.blocks.size(), c.blocks.size());
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        const InputBlock &got = in.blocks[i];
        const ExpectedBlock &want = c.blocks[i];
        EXPECT_EQ(got.label, want.label);
        EXPECT_EQ(got.index, i);
        EXPECT_EQ(got.count, c.blocks.size());
        EXPECT_TRUE(got.bytes == want.bytes) << "decoded octets differ";
        EXPECT_EQ(got.encrypted, want.encrypted);
        std::vector<P> kinds;
        for (const InputProblem &p : got.problems) kinds.push_back(p.kind);
        EXPECT_EQ(kinds, want.problems);
        EXPECT_LE(got.source.begin, got.source.end);
        EXPECT_LE(got.source.end, c.file.size());
    }
}

TEST(RecogniseInput, FilesThatToolsWrite) {
    const std::string leaf = fixture("leaf.der"), ca = fixture("ca.der"),
                      key = fixture("leaf-key.der");
    const FormCase cases[] = {
        {"chain",
         fixture("chain.pem"),
         InputForm::pem,
         {{"CERTIFICATE", leaf}, {"CERTIFICATE", ca}}},
        {"key then certificate",
         fixture("key-and-cert.pem"),
         InputForm::pem,
         {{"PRIVATE KEY", key}, {"CERTIFICATE", leaf}}},
        {"pkcs12 -nodes",
         fixture("pkcs12-nodes.pem"),
         InputForm::pem,
         {{"CERTIFICATE", leaf}, {"CERTIFICATE", ca}, {"PRIVATE KEY", key}}},
        {"x509 -text", fixture("x509-text.pem"), InputForm::pem, {{"CERTIFICATE", leaf}}},
        {"legacy encrypted key",
         fixture("rsa-des3-legacy.pem"),
         InputForm::pem,
         {{"RSA PRIVATE KEY", fixture("rsa-des3-legacy.bin"), {}, true}}},
        {"PKCS#8 encrypted key",
         fixture("pkcs8-encrypted.pem"),
         InputForm::pem,
         {{"ENCRYPTED PRIVATE KEY", fixture("pkcs8-encrypted.der")}}},
        {"DER", leaf, InputForm::der, {{"", leaf}}},
        {"two DER items", leaf + ca, InputForm::der, {{"", leaf + ca}}},
    };
    for (const FormCase &c : cases) expect_form(c);
}

TEST(RecogniseInput, PemArmourAnywhere) {
    const std::string leaf = fixture("leaf.der"), ca = fixture("ca.der");
    const std::string pem = armour("CERTIFICATE", leaf);
    const std::string b64 = base64_lines(leaf);
    const std::vector<ExpectedBlock> one = {{"CERTIFICATE", leaf}};
    const FormCase cases[] = {
        {"LF", pem, InputForm::pem, one},
        {"CRLF", with_line_ends(pem, "\r\n"), InputForm::pem, one},
        {"CR only", with_line_ends(pem, "\r"), InputForm::pem, one},
        {"UTF-8 BOM", "\xEF\xBB\xBF" + pem, InputForm::pem, one},
        {"UTF-16 LE", utf16(with_line_ends(pem, "\r\n"), false), InputForm::pem, one},
        {"UTF-16 BE", utf16(pem, true), InputForm::pem, one},
        {"comments around",
         "# leaf\n\n" + pem + "# the CA\n" + armour("X509 CRL", ca) + "# end\n",
         InputForm::pem,
         {{"CERTIFICATE", leaf}, {"X509 CRL", ca}}},
        {"indented, blanks at line ends",
         "    -----BEGIN CERTIFICATE-----  \n" + base64_lines(leaf, 64, " \t\n", "    ") +
             "    -----END CERTIFICATE-----\n",
         InputForm::pem, one},
        {"mail quoting",
         "Alice wrote:\n> here it is:\n> -----BEGIN CERTIFICATE-----\n>\n" +
             base64_lines(leaf, 64, "\n", "> ") + "> -----END CERTIFICATE-----\n> bye\n",
         InputForm::pem, one},
        {"one line, blanks for line ends",
         "cert: -----BEGIN CERTIFICATE----- " + base64_lines(leaf, 64, " ") +
             "-----END CERTIFICATE----- -----BEGIN CERTIFICATE-----" + encode_base64(ca) +
             "-----END CERTIFICATE-----",
         InputForm::pem,
         {{"CERTIFICATE", leaf}, {"CERTIFICATE", ca}}},
        {"END line missing, next block follows",
         "-----BEGIN CERTIFICATE-----\n" + b64 + "\n" + armour("CERTIFICATE", ca),
         InputForm::pem,
         {{"CERTIFICATE", leaf, {P::end_missing}}, {"CERTIFICATE", ca}}},
        {"END line missing at the end",
         "-----BEGIN CERTIFICATE-----\n" + b64,
         InputForm::pem,
         {{"CERTIFICATE", leaf, {P::end_missing}}}},
        {"label mismatch",
         "-----BEGIN CERTIFICATE-----\n" + b64 + "-----END X509 CRL-----\n",
         InputForm::pem,
         {{"CERTIFICATE", leaf, {P::label_mismatch}}}},
        {"bad characters",
         "-----BEGIN CERTIFICATE-----\n" + b64.substr(0, 8) + "*%" + b64.substr(8) +
             "-----END CERTIFICATE-----\n",
         InputForm::pem,
         {{"CERTIFICATE", leaf, {P::bad_characters}}}},
        {"lone digit at the end",
         "-----BEGIN X-----\nMIIB\nA\n-----END X-----\n",
         InputForm::pem,
         {{"X", "\x30\x82\x01", {P::truncated_base64}}}},
        {"digits after padding",
         "-----BEGIN X-----\nMA==\nMAAA\n-----END X-----\n",
         InputForm::pem,
         {{"X", std::string("0"), {P::data_after_padding}}}},
        {"empty armour",
         "-----BEGIN X-----\n-----END X-----\n",
         InputForm::pem,
         {{"X", "", {P::no_data}}}},
    };
    for (const FormCase &c : cases) expect_form(c);
}

TEST(RecogniseInput, BareBase64AndHexText) {
    const std::string leaf = fixture("leaf.der");
    std::string unpadded = encode_base64(leaf);
    while (unpadded.back() == '=') unpadded.pop_back();
    const std::vector<ExpectedBlock> one = {{"", leaf}};
    const std::string cert_header("\x30\x82\x01\x29", 4);
    const FormCase cases[] = {
        {"base64 lines", base64_lines(leaf), InputForm::base64, one},
        {"base64 one line, no padding", unpadded, InputForm::base64, one},
        {"base64 indented with blanks inside", base64_lines(leaf, 4, " ", "  ") + "\n",
         InputForm::base64, one},
        {"base64 URL-safe", url_safe(base64_lines(leaf, 76, "\r\n")), InputForm::base64, one},
        {"base64 with a lone digit at the end",
         "MAABA\n",
         InputForm::base64,
         {{"", std::string("\x30\x00\x01", 3), {P::truncated_base64}}}},
        {"hex, no separators", spaced_hex(leaf, "", ""), InputForm::hex_text, one},
        {"hex, blanks and line ends", spaced_hex(leaf, "", " ") + "\n", InputForm::hex_text, one},
        {"hex, colons", spaced_hex(leaf, "", ":"), InputForm::hex_text, one},
        {"hex, 0x prefixes", spaced_hex(leaf, "0x", " "), InputForm::hex_text, one},
        {"hex, upper case over lines",
         "30 82 01 29\r\nAB:CD\n0XeF",
         InputForm::hex_text,
         {{"", cert_header + "\xAB\xCD\xEF"}}},
        {"hex, odd digit count",
         "30 82 01 2",
         InputForm::hex_text,
         {{"", std::string("\x30\x82\x01", 3), {P::odd_hex_digits}}}},
        {"hex before base64", "3082", InputForm::hex_text, {{"", "\x30\x82"}}},
        {"hex in UTF-16",
         utf16("30 03 02 01 05\r\n", false),
         InputForm::hex_text,
         {{"", "\x30\x03\x02\x01\x05"}}},
    };
    for (const FormCase &c : cases) expect_form(c);
}

TEST(RecogniseInput, TextThatIsNothingAndBinary) {
    struct Case {
        const char *name;
        std::string file;
        InputForm form;
        std::string first_line;
    } cases[] = {
        {"prose", "\n  Dear user,\t\nthis is not a certificate.\n", InputForm::nothing,
         "Dear user,"},
        {"words that are base64 digits", "hello world\n", InputForm::nothing, "hello world"},
        {"base64 of no ASN.1", "cGFzc3dvcmQ=\n", InputForm::nothing, "cGFzc3dvcmQ="},
        {"key = value", "key=value\n", InputForm::nothing, "key=value"},
        {"blank text", " \r\n\t\n", InputForm::nothing, ""},
        {"BOM only", "\xEF\xBB\xBF", InputForm::nothing, ""},
        {"UTF-16 text",
         octets("\xFF\xFE"
                "G\0r\0\xFC\0\xDF\0"
                "e\0 \0=\xD8\0\xDE\n\0"),
         InputForm::nothing, "Grüße \U0001F600"},
        {"invalid UTF-8, control octet", "caf\xE9\x1b[0m\n", InputForm::nothing, "caf\uFFFD [0m"},
        {"long line", std::string(100, 'x') + ".\n", InputForm::nothing,
         std::string(60, 'x') + "\u2026"},
        {"binary", std::string("\x30\x03\x02\x01\x05", 5), InputForm::der, ""},
        {"binary of printable octets", "0!" + std::string(33, 'A') + "1 " + std::string(32, '.'),
         InputForm::der, ""},
        {"text that begins like an item", "\n  Dear user\n" + std::string(30, '.'),
         InputForm::nothing, "Dear user"},
        {"text with a NUL", std::string("abc\0def", 7), InputForm::der, ""},
        {"armour inside binary", std::string("\x04\x1f", 2) + "-----BEGIN X-----\nMA==\n",
         InputForm::der, ""},
        {"empty", "", InputForm::empty, ""},
    };
    for (const Case &c : cases) {
        const RecognisedInput in = recognise_input(c.file);
        EXPECT_EQ(in.form, c.form) << c.name;
        EXPECT_EQ(in.first_line, c.first_line) << c.name;
        if (c.form == InputForm::nothing) {
            EXPECT_TRUE(in.blocks.empty()) << c.name;
        }
        if (c.form == InputForm::der) {
            ASSERT_EQ(in.blocks.size(), 1u) << c.name;
            EXPECT_EQ(in.blocks[0].bytes, c.file) << c.name;
            EXPECT_EQ(in.blocks[0].source, (ByteRange{0, c.file.size()})) << c.name;
        }
    }
    const RecognisedInput empty = recognise_input("");
    ASSERT_EQ(empty.blocks.size(), 1u);  // the engine still runs on it
    EXPECT_TRUE(empty.blocks[0].bytes.empty());
}

TEST(RecogniseInput, HeadersInsideTheArmour) {
    const RecognisedInput legacy = recognise_input(fixture("rsa-des3-legacy.pem"));
    ASSERT_EQ(legacy.blocks.size(), 1u);
    const std::vector<PemHeader> &h = legacy.blocks[0].headers;
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0], (PemHeader{"Proc-Type", "4,ENCRYPTED"}));
    EXPECT_EQ(h[1].name, "DEK-Info");
    EXPECT_EQ(h[1].value.rfind("DES-EDE3-CBC,", 0), 0u) << h[1].value;

    // Continuation lines, and indentation that is the whole block's.
    const RecognisedInput folded = recognise_input(
        "  -----BEGIN X-----\n  Proc-Type: 4,MIC-CLEAR\n  Content-Domain: RFC822\n"
        "  Comment: first part\n     second part\n\n  MA==\n  -----END X-----\n");
    ASSERT_EQ(folded.blocks.size(), 1u);
    EXPECT_EQ(folded.blocks[0].headers,
              (std::vector<PemHeader>{{"Proc-Type", "4,MIC-CLEAR"},
                                      {"Content-Domain", "RFC822"},
                                      {"Comment", "first part second part"}}));
    EXPECT_FALSE(folded.blocks[0].encrypted);
    EXPECT_EQ(folded.blocks[0].bytes, "0");
}

// Source ranges and problem offsets are offsets into the file as it is,
// whatever its text encoding.
TEST(RecogniseInput, OffsetsPointIntoTheFile) {
    const std::string ca = fixture("ca.der");
    const std::string intro = "# bundle\n";
    const std::string first = "-----BEGIN A-----\n" + base64_lines(ca) + "-----END B-----";
    const std::string second = "-----BEGIN C-----\n" + base64_lines(ca);
    const std::string text = intro + first + "\n" + second + "\n\n";
    const std::size_t mismatch = intro.size() + first.rfind("-----END");
    const std::size_t missing = intro.size() + first.size() + 1 + second.size() - 1;

    struct Encoding {
        const char *name;
        std::string file;
        std::size_t base, scale;
    } encodings[] = {
        {"plain", text, 0, 1},
        {"UTF-8 BOM", "\xEF\xBB\xBF" + text, 3, 1},
        {"UTF-16 LE", utf16(text, false), 2, 2},
        {"UTF-16 BE", utf16(text, true), 2, 2},
    };
    for (const Encoding &e : encodings) {
        SCOPED_TRACE(e.name);
        const RecognisedInput in = recognise_input(e.file);
        ASSERT_EQ(in.blocks.size(), 2u);
        auto at = [&](std::size_t i) { return e.base + e.scale * i; };
        EXPECT_EQ(in.blocks[0].source,
                  (ByteRange{at(intro.size()), at(intro.size() + first.size())}));
        EXPECT_EQ(in.blocks[0].problems,
                  (std::vector<InputProblem>{{P::label_mismatch, at(mismatch), 0, "B"}}));
        EXPECT_EQ(in.blocks[1].source,
                  (ByteRange{at(intro.size() + first.size() + 1), at(missing)}));
        EXPECT_EQ(in.blocks[1].problems,
                  (std::vector<InputProblem>{{P::end_missing, at(missing), 0, ""}}));
    }

    const RecognisedInput bad = recognise_input("-----BEGIN X-----\nMA*=\n-----END X-----");
    ASSERT_EQ(bad.blocks.size(), 1u);
    EXPECT_EQ(bad.blocks[0].problems, (std::vector<InputProblem>{{P::bad_characters, 20, 1, ""}}));
    const RecognisedInput odd = recognise_input("\n 30:82:0\n");
    ASSERT_EQ(odd.blocks.size(), 1u);
    EXPECT_EQ(odd.blocks[0].source, (ByteRange{2, 9}));
    EXPECT_EQ(odd.blocks[0].problems, (std::vector<InputProblem>{{P::odd_hex_digits, 8, 1, ""}}));
}

TEST(RecogniseInput, NamesForStatusBarAndConsole) {
    const RecognisedInput pkcs12 = recognise_input(fixture("pkcs12-nodes.pem"));
    EXPECT_EQ(form_name(pkcs12), "PEM, 3 blocks");
    EXPECT_EQ(block_name(pkcs12, pkcs12.blocks[1]), "CERTIFICATE 2/3");
    EXPECT_EQ(form_name(recognise_input(fixture("x509-text.pem"))), "PEM, 1 block");
    EXPECT_EQ(form_name(recognise_input(fixture("leaf.der"))), "DER");
    const RecognisedInput hex = recognise_input("30 00");
    EXPECT_EQ(form_name(hex), "hex text");
    EXPECT_EQ(block_name(hex, hex.blocks[0]), "hex text");
    EXPECT_EQ(form_name(recognise_input("MAA=")), "base64");

    const RecognisedInput mismatch = recognise_input("-----BEGIN A-----\nMAA=\n-----END B-----\n");
    EXPECT_EQ(problem_text(mismatch.blocks[0], mismatch.blocks[0].problems[0]),
              "END label \"B\" differs from BEGIN label \"A\" at offset 23");
    EXPECT_EQ(recognition_hint(recognise_input("Hello, world\nsecond line\n")),
              "text: Hello, world");
    EXPECT_EQ(recognition_hint(recognise_input("\n\n")), "blank text");
}

// The single-run loader's view: the first block, or the file as it is.
TEST(PrepareInput, FirstBlockOrTheFile) {
    const std::string leaf = fixture("leaf.der");
    const PreparedInput chain = prepare_input(fixture("pkcs12-nodes.pem"));
    EXPECT_TRUE(chain.text);
    EXPECT_TRUE(chain.bytes == leaf);
    const PreparedInput der = prepare_input(leaf);
    EXPECT_FALSE(der.text);
    EXPECT_TRUE(der.bytes == leaf);
    const PreparedInput prose = prepare_input("not ASN.1\n");
    EXPECT_FALSE(prose.text);
    EXPECT_EQ(prose.bytes, "not ASN.1\n");
    const PreparedInput empty = prepare_input("");
    EXPECT_TRUE(empty.text);
    EXPECT_TRUE(empty.bytes.empty());
}

}  // namespace
}  // namespace varnel
