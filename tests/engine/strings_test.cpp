// Character string, time and text sniffing formatters.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "engine/state.h"
#include "tests/engine/text_dump_fixture.h"

namespace quodex {
namespace {

using text_dump::bytes;
using text_dump::TRAILER;

struct StringCase {
    const char *what;
    int kind;
    std::string content;
    std::string dump;
    long errors;
    long warnings;
};

class StringFormatter : public text_dump::TextDump {
  protected:
    void SetUp() override {
        TextDump::SetUp();
        print_all_data = 0;
        raw_time = 0;
    }

    void TearDown() override {
        TextDump::TearDown();
        print_all_data = 0;
        raw_time = 0;
    }

    // Prints content followed by a trailing byte and checks that exactly the
    // content was consumed.
    std::string print(const std::string &content, int kind, int level = 1) {
        set_input(content + static_cast<char>(TRAILER));
        print_string(input, static_cast<long>(content.size()), level, kind);
        EXPECT_EQ(position(), static_cast<long>(content.size()));
        EXPECT_EQ(input.get(), TRAILER);
        return dump_text();
    }

    // One case of a table, from a fresh start.
    void expect_prints(const StringCase &c) {
        SCOPED_TRACE(c.what);
        fresh();
        EXPECT_EQ(print(c.content, c.kind), c.dump);
        EXPECT_EQ(error_count, c.errors);
        EXPECT_EQ(warning_count, c.warnings);
    }
};

const char *const BAD_TIME = "Error: Time is encoded incorrectly.\n";
const char *const NO_32BIT = "Warning: Time value cannot be represented in a 32-bit time_t.\n";

TEST_F(StringFormatter, TimesPrintAsDatesWithTheirWarnings) {
    const StringCase cases[] = {
        {"UTCTime", utc_time, "240711162453Z", "2024-07-11 16:24:53 GMT\n", 0, 0},
        {"UTCTime last century", utc_time, "990101000000Z", "1999-01-01 00:00:00 GMT\n", 0, 0},
        {"UTCTime past 2038", utc_time, "380119031408Z",
         std::string("2038-01-19 03:14:08 GMT\n") + NO_32BIT, 0, 1},
        {"UTCTime 49 is 2049", utc_time, "491231235959Z",
         std::string("2049-12-31 23:59:59 GMT\n") + NO_32BIT, 0, 1},
        {"UTCTime 50 is 1950", utc_time, "500101000000Z", "1950-01-01 00:00:00 GMT\n", 0, 0},
        // a letter among the digits is shown in the date and flagged
        {"UTCTime bad digit", utc_time, "2407111624X3Z",
         std::string("2024-07-11 16:24:X3 GMT\n") + BAD_TIME, 1, 0},
        // a control byte is buffered as "."
        {"UTCTime control byte", utc_time,
         bytes({'2', '4', '0', '7', '1', '1', '1', '6', '2', '4', '5', 0x01, 'Z'}),
         std::string("2024-07-11 16:24:5. GMT\n") + BAD_TIME, 1, 0},
        {"UTCTime without seconds", utc_time, "2407111624Z",
         std::string("2407111624Z\n") + BAD_TIME, 1, 0},
        {"UTCTime with offset", utc_time, "240711162453+0100",
         std::string("240711162453+0100\n") + BAD_TIME, 1, 0},
        {"GeneralizedTime", generalized_time, "20240711162453Z", "2024-07-11 16:24:53 GMT\n", 0, 0},
        {"GeneralizedTime 2037", generalized_time, "20370101000000Z", "2037-01-01 00:00:00 GMT\n",
         0, 0},
        {"GeneralizedTime 2038", generalized_time, "20380101000000Z",
         std::string("2038-01-01 00:00:00 GMT\n") + NO_32BIT, 0, 1},
        {"GeneralizedTime 2050", generalized_time, "20500101000000Z",
         std::string("2050-01-01 00:00:00 GMT\n") + NO_32BIT, 0, 1},
        {"GeneralizedTime 1985", generalized_time, "19850101000000Z",
         "1985-01-01 00:00:00 GMT\nError: Time value is either more than twenty years in the past "
         "or more than half a century in the future.\n",
         1, 0},
        {"GeneralizedTime 1950", generalized_time, "19500101000000Z", "1950-01-01 00:00:00 GMT\n",
         0, 0},
        {"GeneralizedTime 2100", generalized_time, "21000101000000Z",
         std::string("2100-01-01 00:00:00 GMT\n") + NO_32BIT +
             "Error: Time value is more than half a century in the future.\n",
         1, 1},
        // the decade digit wins over the century
        {"GeneralizedTime 2170", generalized_time, "21700101000000Z",
         std::string("2170-01-01 00:00:00 GMT\n") + NO_32BIT +
             "Error: Time value is either more than twenty years in the past or more than half a "
             "century in the future.\n",
         1, 1},
        {"GeneralizedTime fraction", generalized_time, "20240711162453.5Z",
         std::string("20240711162453.5Z\n") + BAD_TIME, 1, 0},
        {"GeneralizedTime given a UTCTime", generalized_time, "240711162453Z",
         std::string("240711162453Z\n") + BAD_TIME, 1, 0},
    };
    for (const auto &c : cases) expect_prints(c);
}

TEST_F(StringFormatter, RawTimesPrintAsStored) {
    raw_time = 1;
    EXPECT_EQ(print("380119031408Z", utc_time), "380119031408Z\n");
    EXPECT_EQ(warning_count, 0);
    EXPECT_EQ(error_count, 0);
}

TEST_F(StringFormatter, CharacterSetsAndEightBitKinds) {
    const StringCase cases[] = {
        {"PrintableString", printable, "Hi (x)+,-./:=?'", "Hi (x)+,-./:=?'\n", 0, 0},
        {"PrintableString star", printable, "A*B",
         "A*B\nError: PrintableString contains illegal character(s).\n", 1, 0},
        {"PrintableString high byte", printable, bytes({'A', 0xC1}),
         "A.\nError: PrintableString contains illegal character(s).\n", 1, 0},
        {"IA5String", ia5, "a*b@c~", "a*b@c~\n", 0, 0},
        {"IA5String tab", ia5, "a\tb", "a.b\nError: IA5String contains illegal character(s).\n", 1,
         0},
        {"IA5String DEL", ia5, "a\x7F", "a.\nError: IA5String contains illegal character(s).\n", 1,
         0},
        {"plain shows control bytes as dots", plain, bytes({0x01, 'A', 0xFF}), ".A.\n", 0, 0},
        // the top bit is ignored for the display test only
        {"TeletexString", teletex, bytes({0xE9, 0x85, 'A', 0xFF}), "\xE9.A.\n", 0, 0},
        {"UTF-16LE", utf16_le, bytes({'A', 0, 'B', 0}), "AB\n", 0, 0},
        {"UTF-16LE odd", utf16_le, bytes({'A', 0, 'B'}),
         "AB\nError: BMPString has missing final byte/half character.\n", 1, 0},
    };
    for (const auto &c : cases) expect_prints(c);
}

TEST_F(StringFormatter, SixteenBitCharactersAreWrittenAsUtf8) {
    const StringCase cases[] = {
        {"BMPString ASCII", bmp, bytes({0, 'A', 0, 'B'}), "AB\n", 0, 0},
        {"BMPString two-byte", bmp, bytes({0x04, 0x1F}), "\xD0\x9F\n", 0, 0},
        {"BMPString three-byte", bmp, bytes({0x20, 0xAC}), "\xE2\x82\xAC\n", 0, 0},
        {"BMPString lone surrogate", bmp, bytes({0xD8, 0x00, 0, 'x'}), "?x\n", 0, 0},
        // control characters pass unfiltered
        {"BMPString line feed", bmp, bytes({0, 'a', 0, 0x0A, 0, 'b'}), "a\nb\n", 0, 0},
        {"BMPString odd", bmp, bytes({0, 'A', 'B'}),
         "AB\nError: BMPString has missing final byte/half character.\n", 1, 0},
        {"UTF8String", utf8, "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC\n", 0, 0},
        {"UTF8String control", utf8, bytes({'a', 0x01}), "a.\n", 0, 0},
        {"UTF-8 surrogate", utf8, bytes({0xED, 0xA0, 0x80}), "?\n", 0, 0},
        // bytes that lead no 2- or 3-byte sequence are one "." each
        {"continuation bytes", utf8, bytes({0x80, 'A', 0xBF}), ".A.\n", 0, 0},
        {"four-byte sequence", utf8, bytes({0xF0, 0x9F, 0x98, 0x80}), "....\n", 0, 0},
        // sequences cut by the end of the content
        {"cut two-byte", utf8, bytes({'A', 0xC3}), "A.\n", 0, 0},
        {"cut three-byte", utf8, bytes({'A', 0xE2, 0x82}), "A..\n", 0, 0},
    };
    for (const auto &c : cases) expect_prints(c);
}

TEST_F(StringFormatter, LongStringsBreakEvery48Bytes) {
    const std::string a40(40, 'a');
    EXPECT_EQ(print(a40, printable), a40 + "\n");

    fresh();
    const std::string a41(41, 'a');
    EXPECT_EQ(print(a41, printable), "\n" + a41 + "\n");

    fresh();
    EXPECT_EQ(print(std::string(100, 'a'), ia5),
              "\n" + std::string(48, 'a') + "\n" + std::string(48, 'a') + "\n" + "aaaa\n");
}

TEST_F(StringFormatter, SixteenBitStringsBreakEvery48Characters) {
    std::string content;
    for (int k = 0; k < 50; ++k) content += bytes({0, 'A'});
    EXPECT_EQ(print(content, bmp), "\n" + std::string(48, 'A') + "\nAA\n");

    fresh();
    std::string mixed;
    for (int k = 0; k < 30; ++k) mixed += "\xC3\xA9";
    std::string expected = "\n";
    for (int k = 0; k < 30; ++k) expected += "\xC3\xA9";
    EXPECT_EQ(print(mixed, utf8), expected + "\n");
}

TEST_F(StringFormatter, VeryLongStringsAreCutAt384Bytes) {
    std::string content(1000, 'a');
    content[500] = '\t';  // in the skipped part: still checked
    std::string expected;
    for (int k = 0; k < 8; ++k) expected += "\n" + std::string(48, 'a');
    expected += "\n[ Another 616 characters skipped ]\n";
    EXPECT_EQ(print(content, ia5), expected + "Error: IA5String contains illegal character(s).\n");

    fresh();
    print_all_data = 1;
    const std::string text = print(std::string(1000, 'a'), ia5);
    EXPECT_EQ(text.size(), 1000u + 21u + 1u);  // 21 breaks before, one after
}

TEST_F(StringFormatter, Utf8SequenceCutByTheLimitIsShownByteByByte) {
    // 383 ASCII bytes, then a 3-byte sequence straddling byte 384.
    std::string content(383, 'a');
    content += "\xE2\x82\xAC";
    content += std::string(14, 'b');
    const std::string text = print(content, utf8);
    EXPECT_NE(text.find("a.\n[ Another 16 characters skipped ]\n"), std::string::npos) << text;
}

TEST_F(StringFormatter, LevelsAboveFifteenPrintAtFifteenAndOutlineIsSilent) {
    max_display_level = 16;
    EXPECT_EQ(print("A*B", printable, 20),
              "A*B\nError: PrintableString contains illegal character(s).\n");

    fresh();
    EXPECT_EQ(print(bytes({0x20, 0xAC, 'x'}), bmp, 1000),
              "Error: BMPString has missing final byte/half character.\n");
}

struct EofCase {
    const char *what;
    int kind;
    long length;
    std::string present;
    std::string dump;
    long position;
};

TEST_F(StringFormatter, EndOfInputIsReportedWithTheBytesMissing) {
    const EofCase cases[] = {
        {"shown part", printable, 5, "abc", "abc\nError: Unexpected EOF, 2 bytes missing.\n", 3},
        {"inside a 16-bit character", bmp, 4, bytes({0, 'A', 0}),
         "A\nError: Unexpected EOF, 1 byte missing.\n", 3},
        {"inside a UTF-8 sequence", utf8, 4, bytes({'x', 0xE2, 0x82}),
         "x\nError: Unexpected EOF, 1 byte missing.\n", 3},
        {"skipped part", ia5, 500, std::string(400, 'a'), "", 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        set_input(c.present);
        print_string(input, c.length, 1, c.kind);
        const std::string text = dump_text();
        if (c.dump.empty()) {
            EXPECT_NE(text.find("[ Another 116 characters skipped ]\n"
                                "Error: Unexpected EOF, 100 bytes missing.\n"),
                      std::string::npos)
                << text;
        } else {
            EXPECT_EQ(text, c.dump);
        }
        EXPECT_EQ(position(), c.position);
        EXPECT_EQ(error_count, 1);
    }
}

TEST_F(StringFormatter, SniffingTellsTextKindsAndLeavesTheStreamAlone) {
    struct SniffCase {
        const char *what;
        std::string content;
        long length;  // declared content length; -1 for the content's size
        int kind;
    };
    const SniffCase cases[] = {
        {"8-bit text", "hello world", -1, ia5},
        {"big-endian 16-bit", bytes({0, 'A', 0, 'B'}), -1, bmp},
        {"little-endian 16-bit", bytes({'A', 0, 'B', 0}), -1, utf16_le},
        {"zeros on both sides", bytes({'A', 0, 0, 'B'}), -1, 0},
        {"zero high byte in the last pair only", bytes({'A', 'B', 0, 'C'}), -1, ia5},
        {"UTCTime", "240711162453Z", -1, utc_time},
        {"GeneralizedTime", "20240711162453Z", -1, generalized_time},
        {"13 digits", "2407111624530", -1, ia5},
        {"time cut by the end of input", "2407111624", 13, ia5},
        {"two bytes", "ab", -1, 0},
        {"one byte", "a", -1, 0},
        {"three letters", "a b", -1, ia5},
        {"three bytes with a tab", "a\tb", -1, ia5},
        {"three bytes with a hyphen", "a-b", -1, 0},
        {"tab in longer text", "ab\tcd", -1, 0},
        {"high byte", bytes({'a', 'b', 0xC3, 0xA9}), -1, 0},
        // only the first 16 bytes are looked at
        {"fault after byte 16", std::string(16, 'a') + "\x01", -1, ia5},
        {"nothing to read", "", 20, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        set_input(c.content);
        const long length = c.length < 0 ? static_cast<long>(c.content.size()) : c.length;
        EXPECT_EQ(sniff_text_kind(input, length), c.kind);
        EXPECT_EQ(position(), 0);
        const int first = input.get();
        EXPECT_EQ(first, c.content.empty() ? EOF : static_cast<unsigned char>(c.content[0]));
    }
}

}  // namespace
}  // namespace quodex
