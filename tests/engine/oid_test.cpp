// Object identifier decoding and printing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/state.h"
#include "oidconfig/oidconfig.h"
#include "tests/engine/text_dump_fixture.h"

namespace quodex {
namespace {

using text_dump::bytes;
using text_dump::TRAILER;

std::string repeat(const std::string &part, int times) {
    std::string s;
    for (int k = 0; k < times; ++k) s += part;
    return s;
}

// The 19-octet arc of the UUID f81d4fae-7dec-11d0-a765-00a0c91e6bf6.
const std::string UUID_ARC = bytes({0x83, 0xF0, 0x9D, 0xA7, 0xEB, 0xCF, 0xDE, 0xE0, 0xC7, 0xA1,
                                    0xA7, 0xB2, 0xC0, 0x94, 0x8C, 0xC8, 0xF9, 0xD7, 0x76});
const char *const UUID_TEXT = "2 25 { f81d4fae-7dec-11d0-a765-00a0c91e6bf6 }";

// 1 2 840 113549 1 1 11
const std::string SHA256_RSA = bytes({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B});

struct DecodeCase {
    const char *what;
    std::string content;
    std::string text;
    int result;
};

void expect_decodes(const DecodeCase &c) {
    SCOPED_TRACE(c.what);
    char text[132];
    std::memset(text, 'X', sizeof text);
    int length = -1;
    const int result =
        print_oid(text, length, reinterpret_cast<const unsigned char *>(c.content.data()),
                  static_cast<int>(c.content.size()));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(std::string(text), c.text);
    EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
}

TEST(PrintOid, DecodesArcs) {
    const DecodeCase cases[] = {
        {"rsa signature", SHA256_RSA, "1 2 840 113549 1 1 11", 1},
        {"common name", bytes({0x55, 0x04, 0x03}), "2 5 4 3", 1},
        {"first arc 1, second 0", bytes({0x28, 0x01, 0x02}), "1 0 1 2", 1},
        {"first arc 0", bytes({0x00, 0x05}), "0 0 5", 1},
        {"arc 2.100 is allowed", bytes({0x81, 0x34, 0x01}), "2 100 1", 1},
        {"arc 2.50 is allowed", bytes({0x81, 0x02, 0x01}), "2 50 1", 1},
        // the second arc under 2 is refused above 50, except 100
        {"arc 2.999", bytes({0x88, 0x37, 0x01}), "", 0},
        {"arc 2.51", bytes({0x81, 0x03}), "", 0},
        // a leading 0x80 group marks it invalid but decoding goes on
        {"leading zero group", bytes({0x80, 0x01, 0x01}), "0 1 1", 0},
        {"leading zero group later", bytes({0x2A, 0x80, 0x03}), "1 2 3", 0},
        {"unfinished last arc", bytes({0x2A, 0x86, 0x48, 0x86}), "1 2 840", 0},
        {"largest arc", bytes({0x2A, 0x83, 0xFF, 0xFF, 0xFF, 0x7F}), "1 2 1073741823", 1},
        {"arc above 2^30-1", bytes({0x2A, 0x84, 0x80, 0x80, 0x80, 0x00}), "1 2", 0},
        {"endless arc", bytes({0x2A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), "1 2", 0},
        {"empty", "", "", 1},
        // the text stops once it passes 96 characters
        {"long text", "\x2A" + repeat(bytes({0xFF, 0x7F}), 19),
         "1 2" + repeat(" 16383", 16) + "...", 0},
    };
    for (const auto &c : cases) expect_decodes(c);
}

TEST(PrintOid, DecodesUuidArcs) {
    const DecodeCase cases[] = {
        {"UUID", "\x69" + UUID_ARC, UUID_TEXT, 1},
        {"arcs below the UUID", "\x69" + UUID_ARC + bytes({0x05, 0x81, 0x00}),
         std::string(UUID_TEXT) + " 5 128", 1},
        // a UUID whose first octet is below 0x40 takes only 18 octets
        {"short UUID arc", "\x69" + UUID_ARC.substr(1), "2 25", 0},
        {"UUID arc of 20 octets", bytes({0x69, 0x80}) + UUID_ARC, "2 25", 0},
        {"UUID arc of 38 octets", "\x69" + repeat(bytes({0xFF}), 37) + "\x01", "2 25", 0},
        {"unfinished UUID arc", "\x69" + UUID_ARC.substr(0, 18), "2 25", 0},
        // bits above the 128 of a UUID cannot be shown: invalid
        {"UUID arc above 128 bits", bytes({0x69, 0x87}) + UUID_ARC.substr(1),
         "2 25 { f81d4fae-7dec-11d0-a765-00a0c91e6bf6 }", 0},
        // 2.25 only when the first subidentifier is the single octet 0x69
        {"2.25 with a leading zero group", bytes({0x80, 0x69, 0x01}), "2 25 1", 0},
        {"arc 2.25 alone", bytes({0x69}), "2 25", 1},
    };
    for (const auto &c : cases) expect_decodes(c);
}

class OidItem : public text_dump::TextDump {
  protected:
    void SetUp() override {
        TextDump::SetUp();
        output_width = 80;
        long_oid_info = 1;
        oid_table = nullptr;
    }

    void TearDown() override {
        TextDump::TearDown();
        output_width = 80;
        long_oid_info = 1;
        oid_table = nullptr;  // the entries belong to the test
        entries.clear();
        texts.clear();
    }

    void add_entry(const std::string &content, const char *description,
                   const char *comment = nullptr, int warning = 0) {
        auto entry = std::make_unique<OidEntry>();
        entry->encoding[0] = 0x06;
        entry->encoding[1] = static_cast<unsigned char>(content.size());
        std::memcpy(entry->encoding + 2, content.data(), content.size());
        entry->encoding_length = static_cast<std::int32_t>(content.size() + 2);
        if (description != nullptr) entry->description = texts.emplace_back(description).data();
        if (comment != nullptr) entry->comment = texts.emplace_back(comment).data();
        entry->warning = warning;
        entry->next = oid_table;
        oid_table = entry.get();
        entries.push_back(std::move(entry));
    }

    // Prints an OBJECT IDENTIFIER with a short-form length. The input holds
    // the content, then a trailing byte that must stay unread.
    std::string print(const std::string &content, int level = 1, long length = -1,
                      int noncanonical_at = 0) {
        ItemHeader h;
        h.tag = 6;
        h.length = static_cast<std::int32_t>(length < 0 ? content.size() : length);
        h.header[0] = 0x06;
        h.header[1] = static_cast<unsigned char>(h.length);
        h.header_size = 2;
        if (noncanonical_at != 0) {
            h.header[1] = 0x81;
            h.header[2] = static_cast<unsigned char>(h.length);
            h.header_size = 3;
            h.noncanonical_at = noncanonical_at;
        }
        set_input(content + static_cast<char>(TRAILER));
        print_oid_item(input, h, level);
        return dump_text();
    }

    void expect_consumed(const std::string &content) {
        EXPECT_EQ(position(), static_cast<long>(content.size()));
        EXPECT_EQ(input.get(), TRAILER);
    }

    std::vector<std::unique_ptr<OidEntry>> entries;
    std::deque<std::string> texts;
};

const char *const BAD_ENCODING = "Error: OID has invalid encoding.\n";

TEST_F(OidItem, UnknownIdentifiersPrintTheirArcs) {
    struct Case {
        const char *what;
        std::string content;
        std::string dump;
        long errors;
    };
    const Case cases[] = {
        {"valid", SHA256_RSA, "1 2 840 113549 1 1 11\n", 0},
        {"leading zero group", bytes({0x80, 0x01, 0x01}), std::string("0 1 1\n") + BAD_ENCODING, 1},
        {"arc 2.999", bytes({0x88, 0x37, 0x01}), std::string("\n") + BAD_ENCODING, 1},
        {"unfinished", bytes({0x2A, 0x86, 0x48, 0x86}), std::string("1 2 840\n") + BAD_ENCODING, 1},
        {"UUID", "\x69" + UUID_ARC, std::string(UUID_TEXT) + "\n", 0},
        {"32 octets", "\x2A" + repeat("\x01", 31), "1 2" + repeat(" 1", 31) + "\n", 0},
        {"33 octets", "\x2A" + repeat("\x01", 32),
         "1 2" + repeat(" 1", 32) + "\nError: OID contains random garbage.\n", 1},
        // a text cut at 96 characters is invalid, not garbage
        {"39 octets of long arcs", "\x2A" + repeat(bytes({0xFF, 0x7F}), 19),
         "1 2" + repeat(" 16383", 16) + "...\n" + BAD_ENCODING, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        EXPECT_EQ(print(c.content), c.dump);
        expect_consumed(c.content);
        EXPECT_EQ(error_count, c.errors);
        EXPECT_EQ(warning_count, 0);
    }
}

TEST_F(OidItem, KnownIdentifiersPrintTheirNames) {
    struct Case {
        const char *what;
        const char *description;
        const char *comment;
        int warning;
        std::string content;
        int level;
        int width;
        int long_info;
        std::string dump;
        long errors;
        long warnings;
    };
    const std::string named = "sha256WithRSAEncryption (1 2 840 113549 1 1 11)\n";
    const Case cases[] = {
        {"named", "sha256WithRSAEncryption", nullptr, 0, SHA256_RSA, 1, 80, 1, named, 0, 0},
        // 23 + 2 * (7 + 10) + 21 = 78: fits
        {"deep but fits", "sha256WithRSAEncryption", nullptr, 0, SHA256_RSA, 7, 80, 1, named, 0, 0},
        // 23 + 2 * (8 + 10) + 21 = 80: breaks first
        {"too deep", "sha256WithRSAEncryption", nullptr, 0, SHA256_RSA, 8, 80, 1, "\n" + named, 0,
         0},
        {"narrow", "sha256WithRSAEncryption", nullptr, 0, SHA256_RSA, 1, 66, 1, "\n" + named, 0, 0},
        {"comment", "sha256WithRSAEncryption", "PKCS #1", 0, SHA256_RSA, 1, 80, 1,
         named + "(PKCS #1)\n", 0, 0},
        {"comment without long info", "sha256WithRSAEncryption", "PKCS #1", 0, SHA256_RSA, 1, 80, 0,
         named, 0, 0},
        {"deprecated", "md2", "Deprecated", 1,
         bytes({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x02}), 1, 80, 1,
         "md2 (1 2 840 113549 2 2)\n(Deprecated)\n", 0, 1},
        {"named but invalid", "oddity", nullptr, 0, bytes({0x80, 0x01, 0x01}), 1, 80, 1,
         std::string("oddity (0 1 1)\n") + BAD_ENCODING, 1, 0},
        // an entry without a name counts as not found
        {"no description", nullptr, "lonely comment", 1, SHA256_RSA, 1, 80, 1,
         "1 2 840 113549 1 1 11\n", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        add_entry(bytes({0x55, 0x04, 0x03}), "commonName");
        add_entry(c.content, c.description, c.comment, c.warning);
        output_width = c.width;
        long_oid_info = c.long_info;
        EXPECT_EQ(print(c.content, c.level), c.dump);
        expect_consumed(c.content);
        EXPECT_EQ(error_count, c.errors);
        EXPECT_EQ(warning_count, c.warnings);
    }
}

TEST_F(OidItem, BadLengthsAndTruncatedContent) {
    EXPECT_EQ(print(bytes({0x2A, 0x03})), ".\nError: OBJECT_IDENTIFIER has invalid length 2.\n");
    expect_consumed(bytes({0x2A, 0x03}));
    EXPECT_EQ(error_count, 1);

    // 40 octets are refused unread, on standard error only
    fresh();
    const std::string forty = "\x2A" + repeat("\x01", 39);
    testing::internal::CaptureStderr();
    EXPECT_EQ(print(forty), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nError: Object identifier length 40 too large.\n");
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(input.get(), 0x2A);
    EXPECT_EQ(error_count, 0);

    // the input ends inside the content: only the octets read are counted
    fresh();
    ItemHeader h;
    h.tag = 6;
    h.length = 5;
    h.header[0] = 0x06;
    h.header[1] = 0x05;
    h.header_size = 2;
    set_input(bytes({0x2A, 0x86, 0x48}));
    print_oid_item(input, h, 1);
    EXPECT_EQ(dump_text(), ".\nError: Invalid OID data.\n");
    EXPECT_EQ(position(), 3);
    EXPECT_EQ(error_count, 1);
}

TEST_F(OidItem, NonCanonicalLengthIsReportedAfterTheValue) {
    const std::string cn = bytes({0x55, 0x04, 0x03});
    EXPECT_EQ(print(cn, 1, -1, 2), "2 5 4 3\nError: Length '03' has non-canonical encoding.\n");
    expect_consumed(cn);
    EXPECT_EQ(error_count, 1);

    fresh();
    add_entry(cn, "commonName");
    EXPECT_EQ(print(cn, 1, -1, 2),
              "commonName (2 5 4 3)\nError: Length '03' has non-canonical encoding.\n");
    EXPECT_EQ(error_count, 1);
}

TEST_F(OidItem, HiddenLevelsStillReportErrors) {
    max_display_level = 2;
    const std::string garbage = "\x2A" + repeat("\x01", 32);
    EXPECT_EQ(print(garbage, 2), "Error: OID contains random garbage.\n");
    expect_consumed(garbage);

    fresh();
    add_entry(SHA256_RSA, "sha256WithRSAEncryption", "note", 1);
    EXPECT_EQ(print(SHA256_RSA, 1000), "");
    expect_consumed(SHA256_RSA);
    EXPECT_EQ(warning_count, 1);
}

}  // namespace
}  // namespace quodex
