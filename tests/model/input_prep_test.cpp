#include "model/input_prep.h"

#include <gtest/gtest.h>

#include "tests/model/test_files.h"

namespace varnel {
namespace {

using test::encode_base64;
using test::sample;
using test::with_line_ends;

TEST(PemBody, FindsTheFirstBlocksBody) {
    struct Case {
        const char *name;
        std::string file;
        std::string body;
    } cases[] = {
        {"CRLF armour", "-----BEGIN X-----\r\nQUJD\r\nREVG\r\n-----END X-----\r\n",
         "QUJD\r\nREVG\r\n"},
        {"LF armour", "-----BEGIN X-----\nQUJD\n-----END X-----\n", "QUJD\n"},
        {"second block ignored",
         "-----BEGIN A-----\nQUJD\n-----END A-----\n"
         "-----BEGIN B-----\nREVG\n-----END B-----\n",
         "QUJD\n"},
        // A header line inside the armour: the body stops at its "-".
        {"header with dash", "-----BEGIN X-----\nProc-Type: 4\n\nQUJD\n-----END X-----\n", "Proc"},
        // Without an END line the file's last octet is left out.
        {"no END line", "-----BEGIN X-----\nQUJDREVG", "QUJDREV"},
        {"no leading dash", "QUJD\n-----END X-----\n", "QUJD\n-----END X-----\n"},
        {"empty file", "", ""},
        {"dashes only", "-----", ""},
        {"armour without body", "-----BEGIN X-----\n", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(pem_body(c.file), c.body) << c.name;
}

TEST(Base64, ClassifiesBodies) {
    EXPECT_TRUE(is_base64_body("QUJD\r\n\tREVG==\n"));
    EXPECT_TRUE(is_base64_body(""));
    EXPECT_TRUE(is_base64_body("a+/9="));
    EXPECT_FALSE(is_base64_body("QUJD REVG"));             // a blank
    EXPECT_FALSE(is_base64_body("QUJD-_"));                // URL-safe alphabet
    EXPECT_FALSE(is_base64_body(std::string("QU\x80J")));  // high octet
    EXPECT_FALSE(is_base64_body(std::string("QU\0J", 4)));
}

TEST(Base64, DecodesAsTheAccumulatorRuleSays) {
    struct Case {
        const char *body;
        std::string out;
    } cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TWE", "Ma"},  // closing "=" not required
        {"TQ==", "M"},
        {"TQ", "M"},
        {"T", ""},  // one value gives no octet
        {"TWFuTQ", "ManM"},
        {"TW\r\nF\tu", "Man"},  // skipped octets
        {"TWFu=TWFu", "Man"},   // "=" ends the data
        {"=TWFu", ""},
        {"TR==", "M"},  // stray low bits dropped unchecked
        {"////", "\xff\xff\xff"},
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(decode_base64_body(c.body), c.out) << c.body;
}

TEST(Base64, RoundTripsEveryLengthAndOctet) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 37 + 11);
    for (std::size_t n = 0; n <= bytes.size(); n += (n < 12 ? 1 : 29)) {
        const std::string part = bytes.substr(0, n);
        std::string text = encode_base64(part);
        EXPECT_EQ(decode_base64_body(text), part) << n;
        while (!text.empty() && text.back() == '=') text.pop_back();
        EXPECT_EQ(decode_base64_body(text), part) << n << " without padding";
    }
}

TEST(PrepareInput, DecodesPemAndBareBase64) {
    const std::string der = sample("sample-cert.der");
    const std::string pem = sample("sample-cert.pem");
    ASSERT_FALSE(der.empty());
    for (const std::string &eol : {std::string("\r\n"), std::string("\n")}) {
        const PreparedInput p = prepare_input(with_line_ends(pem, eol));
        EXPECT_TRUE(p.text);
        EXPECT_EQ(p.bytes, der);
    }
    const PreparedInput bare = prepare_input(encode_base64(der) + "\n");
    EXPECT_TRUE(bare.text);
    EXPECT_EQ(bare.bytes, der);
}

TEST(PrepareInput, PassesOtherFilesUnchanged) {
    const std::string der = sample("sample-cert.der");
    const std::string pem = sample("sample-cert.pem");
    const std::string cases[] = {
        der,
        "Certificate:\n" + pem,  // explanatory text in front of the armour
        "QUJD REVG\n",           // base64 with a blank
    };
    for (const std::string &file : cases) {
        const PreparedInput p = prepare_input(file);
        EXPECT_FALSE(p.text);
        EXPECT_EQ(p.bytes, file);
    }
}

TEST(PrepareInput, EmptyFileIsEmptyText) {
    const PreparedInput p = prepare_input("");
    EXPECT_TRUE(p.text);
    EXPECT_TRUE(p.bytes.empty());
}

}  // namespace
}  // namespace varnel
