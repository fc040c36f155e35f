// Integer, hex block and bit string formatters, fed directly with content
// octets (the item printer has already consumed the header).
#include <cstdio>
#include <string>

#include "engine/state.h"
#include "tests/engine/printer_fixture.h"

namespace printer_test {
namespace {

using namespace quodex;

constexpr int TRAILER = 0xEE;

// Expected rows of a hex block: `count` octets i, i+1, ... from `first`.
std::string hex_rows(int first, int count, int per_line) {
    std::string s;
    char cell[4];
    for (int p = 0; p < count; ++p) {
        if (p != 0) s += (p % per_line == 0) ? "\n" : " ";
        std::snprintf(cell, sizeof cell, "%02X", (first + p) & 0xFF);
        s += cell;
    }
    return s;
}

class IntegerFormat : public DumpCapture {};

struct IntegerCase {
    const char *fault;
    Bytes content;
    std::string expected;
    long errors;
};

TEST_F(IntegerFormat, PrintsValueAndChecksEncoding) {
    const IntegerCase cases[] = {
        {"small positive", {0x05}, "5\n", 0},
        {"one octet, top bit: unsigned value",
         {0xFF},
         "255\nError: Integer is encoded as a negative value.\n",
         1},
        {"two octets, top bit: unsigned value",
         {0x80, 0x00},
         "32768\nError: Integer is encoded as a negative value.\n",
         1},
        {"four octets of ones: -1, redundant sign octet",
         {0xFF, 0xFF, 0xFF, 0xFF},
         "-1\nError: Integer 'FF FF ...' has non-DER encoding.\n"
         "Error: Integer is encoded as a negative value.\n",
         2},
        {"redundant leading zero",
         {0x00, 0x7F},
         "127\nError: Integer '00 7F ...' has non-DER encoding.\n",
         1},
        {"needed leading zero", {0x00, 0x80}, "128\n", 0},
        {"largest positive", {0x7F, 0xFF, 0xFF, 0xFF}, "2147483647\n", 0},
        {"smallest negative",
         {0x80, 0x00, 0x00, 0x00},
         "-2147483648\nError: Integer is encoded as a negative value.\n",
         1},
        {"three octets", {0x01, 0x00, 0x01}, "65537\n", 0},
    };
    for (const auto &c : cases) {
        for (bool trailer : {false, true}) {
            SCOPED_TRACE(std::string(c.fault) + (trailer ? " + trailing octet" : ""));
            restart();
            Bytes input = c.content;
            if (trailer) input.push_back(TRAILER);
            print_integer(feed(input), static_cast<int>(c.content.size()), 1);
            EXPECT_EQ(dump(), c.expected);
            EXPECT_EQ(error_count, c.errors);
            EXPECT_EQ(position(), static_cast<long>(c.content.size()));
            if (trailer) {
                EXPECT_EQ(in_.get(), TRAILER);
            }
        }
    }
}

TEST_F(IntegerFormat, InputEndingInsideContent) {
    // Length 3, one octet present: two missing, and the octet read is counted.
    print_integer(feed({0x01}), 3, 1);
    EXPECT_EQ(dump(), "\nError: Unexpected EOF, 2 bytes missing.\n");
    EXPECT_EQ(error_count, 1);
    EXPECT_EQ(position(), 1);

    restart();
    print_integer(feed({}), 2, 1);
    EXPECT_EQ(dump(), "\nError: Unexpected EOF, 2 bytes missing.\n");
    EXPECT_EQ(position(), 0);
}

TEST_F(IntegerFormat, ValueHiddenBeyondDisplayLevelButErrorsShown) {
    max_display_level = 3;
    print_integer(feed({0xFF}), 1, 3);
    EXPECT_EQ(dump(), "Error: Integer is encoded as a negative value.\n");
    EXPECT_EQ(position(), 1);
}

class HexBlock : public DumpCapture {};

TEST_F(HexBlock, RowsOfSixteen) {
    // Bytes separated by single blanks, no blank at either end of a row.
    dump_hex_block(feed(repeat_pattern(20)), 20, hex_plain, 0);
    EXPECT_EQ(dump(),
              "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
              "10 11 12 13\n");
    EXPECT_EQ(position(), 20);
    EXPECT_EQ(error_count, 0);
}

TEST_F(HexBlock, EmptyContentIsOneLineBreak) {
    dump_hex_block(feed({0x41}), 0, hex_plain, 0);
    EXPECT_EQ(dump(), "\n");
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(position(), 0);
}

TEST_F(HexBlock, ShorteningThreshold) {
    struct Case {
        int text_column;
        int length;
        bool shortened;
    };
    const Case cases[] = {
        {0, 143, false}, {0, 144, true}, {0, 1000, true}, {1, 135, false}, {1, 136, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("text column " + std::to_string(c.text_column) + ", length " +
                     std::to_string(c.length));
        restart();
        show_text = c.text_column;
        Bytes input = repeat_pattern(c.length);
        input.push_back(TRAILER);
        dump_hex_block(feed(input), c.length, hex_plain, 0);
        const std::string text = dump();
        const int per_line = c.text_column ? 8 : 16;
        const int shown = c.shortened ? 128 : c.length;
        int lines = 0;
        for (char ch : text) lines += ch == '\n';
        EXPECT_EQ(lines, (shown + per_line - 1) / per_line + (c.shortened ? 1 : 0));
        if (c.shortened) {
            const std::string tail =
                "\n[ Another " + std::to_string(c.length - 128) + " bytes skipped ]\n";
            ASSERT_GE(text.size(), tail.size());
            EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        }
        if (!c.text_column) {
            EXPECT_EQ(text.substr(0, text.find("\n[")),
                      hex_rows(0, shown, 16) + (c.shortened ? "" : "\n"));
        }
        EXPECT_EQ(position(), c.length);
        EXPECT_EQ(in_.get(), TRAILER);
    }
}

TEST_F(HexBlock, PrintAllDataShowsEverything) {
    print_all_data = 1;
    dump_hex_block(feed(repeat_pattern(300)), 300, hex_plain, 0);
    EXPECT_EQ(dump(), hex_rows(0, 300, 16) + "\n");
    EXPECT_EQ(position(), 300);
}

TEST_F(HexBlock, TextColumn) {
    show_text = 1;
    // A full row, then a short one padded to the column; 01 and 7F are not
    // displayable.
    dump_hex_block(feed({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x01, 0x7F, 'z'}), 11, hex_plain,
                   0);
    EXPECT_EQ(dump(),
              "    41 42 43 44 45 46 47 48    ABCDEFGH\n"
              "01 7F 7A               "
              "    ..z\n");
    EXPECT_EQ(position(), 11);
}

TEST_F(HexBlock, TextColumnFullLastRowHasNoPadding) {
    show_text = 1;
    dump_hex_block(feed({'0', '1', '2', '3', '4', '5', '6', '7'}), 8, hex_plain, 0);
    EXPECT_EQ(dump(), "    30 31 32 33 34 35 36 37    01234567\n");
}

TEST_F(HexBlock, WrittenWhateverTheDisplayLevel) {
    max_display_level = 1;
    dump_hex_block(feed({0xAB, 0xCD}), 2, hex_plain, 0);
    EXPECT_EQ(dump(), "AB CD\n");
}

TEST_F(HexBlock, IntegerModeChecks) {
    struct Case {
        const char *fault;
        Bytes content;
        std::string errors;
    };
    const Case cases[] = {
        {"redundant leading zero",
         {0x00, 0x7F, 1, 2, 3},
         "Error: Integer '00 7F ...' has non-DER encoding.\n"},
        {"redundant sign octet, negative",
         {0xFF, 0x80, 1, 2, 3},
         "Error: Integer 'FF 80 ...' has non-DER encoding.\n"
         "Error: Integer is encoded as a negative value.\n"},
        {"negative", {0x80, 0, 0, 0, 0}, "Error: Integer is encoded as a negative value.\n"},
        {"a sound modulus", {0x00, 0xC3, 1, 2, 3}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        restart();
        dump_hex_block(feed(c.content), static_cast<long>(c.content.size()), hex_integer, 0);
        const std::string text = dump();
        EXPECT_EQ(text.substr(text.find('\n') + 1), c.errors);
        EXPECT_EQ(position(), 5);
    }
}

TEST_F(HexBlock, BitStringModeChecksTheFinalOctet) {
    struct Case {
        const char *fault;
        int unused;
        int final_octet;
        long length;
        std::string errors;
    };
    const Case cases[] = {
        {"last used bit set, unused clear", 3, 0x08, 5, ""},
        {"last used bit clear", 3, 0x10, 5, "Error: Spurious zero bits in bitstring.\n"},
        {"an unused bit set", 3, 0x09, 5, "Error: Spurious one bits in bitstring.\n"},
        {"both faults, zero bits first", 1, 0x01, 5,
         "Error: Spurious zero bits in bitstring.\nError: Spurious one bits in bitstring.\n"},
        {"no unused bits: no test", 0, 0x00, 5, ""},
        // The final octet lies in the skipped part; the shown part ends in 00.
        {"final octet of a shortened block", 1, 0x02, 200, ""},
        {"final octet of a shortened block, faulty", 1, 0x01, 200,
         "Error: Spurious zero bits in bitstring.\nError: Spurious one bits in bitstring.\n"},
    };
    for (const auto &c : cases) {
        for (int unseekable : {0, 1}) {
            SCOPED_TRACE(std::string(c.fault) + (unseekable ? ", unseekable" : ""));
            restart();
            unseekable_input = unseekable;
            Bytes input(static_cast<std::size_t>(c.length - 1), 0x00);
            input.push_back(static_cast<std::uint8_t>(c.final_octet));
            input.push_back(TRAILER);
            dump_hex_block(feed(input), c.length, hex_bitstring, c.unused);
            const std::string text = dump();
            const std::size_t errors_at = text.find("Error");
            EXPECT_EQ(errors_at == std::string::npos ? "" : text.substr(errors_at), c.errors);
            EXPECT_EQ(position(), c.length);
            EXPECT_EQ(in_.get(), TRAILER);
        }
    }
}

TEST_F(HexBlock, BitStringModeRejectsUnusedCountsAboveSeven) {
    for (int unused : {8, 200, 255}) {
        SCOPED_TRACE(unused);
        restart();
        dump_hex_block(feed({0, 0, 0, 0, 0, TRAILER}), 5, hex_bitstring, unused);
        EXPECT_EQ(dump(), "Error: Invalid number " + std::to_string(unused) +
                              " of unused bits.\n00 00 00 00 00\n");
        EXPECT_EQ(error_count, 1);
        EXPECT_EQ(position(), 5);
        EXPECT_EQ(in_.get(), TRAILER);
    }
}

TEST_F(HexBlock, InputEndingInShownPart) {
    dump_hex_block(feed({0, 1, 2, 3, 4}), 20, hex_plain, 0);
    EXPECT_EQ(dump(), "00 01 02 03 04\nError: Unexpected EOF, 15 bytes missing.\n");
    EXPECT_EQ(position(), 5);
    EXPECT_EQ(error_count, 1);
}

TEST_F(HexBlock, InputEndingInSkippedPartIsReportedAndCountedExactly) {
    // 200 octets announced, 150 present: the 22 present skipped octets are
    // counted, the 50 absent ones reported, seekable or not.
    for (int unseekable : {0, 1}) {
        SCOPED_TRACE(unseekable);
        restart();
        unseekable_input = unseekable;
        dump_hex_block(feed(repeat_pattern(150)), 200, hex_integer, 0);
        EXPECT_EQ(dump(), hex_rows(0, 128, 16) +
                              "\n[ Another 72 bytes skipped ]"
                              "\nError: Unexpected EOF, 50 bytes missing.\n");
        EXPECT_EQ(position(), 150);
        EXPECT_EQ(error_count, 1);
    }
}

class BitStringFormat : public DumpCapture {};

struct BitCase {
    const char *fault;
    Bytes content;
    int unused;
    std::string reversed;  // reverse_bitstring on (the default)
    std::string in_order;  // reverse_bitstring off
};

TEST_F(BitStringFormat, DigitsAndTrailingBitChecksInBothOrders) {
    const std::string zero_bits = "Error: Spurious zero bits in bitstring.\n";
    const BitCase cases[] = {
        {"one bit set", {0x80}, 7, "\n'1'B (bit 0)\n", "\n'1'B (bit 0)\n"},
        {"trailing zero bit",
         {0x20},
         4,
         "\n'0100'B (bit 2)\n" + zero_bits,
         "\n'0010'B (bit 1)\n" + zero_bits},
        {"all zero", {0x00}, 0, "\n'00000000'B\n" + zero_bits, "\n'00000000'B\n" + zero_bits},
        {"seven ones", {0xFF}, 1, "\n'1111111'B\n", "\n'1111111'B\n"},
        {"last used bit set, unused bit set", {0xA1}, 5, "\n'101'B\n", "\n'101'B\n"},
        {"last used bit clear, unused bit set",
         {0xC1},
         5,
         "\n'011'B\n",
         "\n'110'B\nError: Spurious one bits in bitstring.\n"},
        {"bit in the second octet",
         {0x00, 0x80},
         7,
         "\n'100000000'B (bit 8)\n",
         "\n'000000001'B (bit 0)\n"},
        {"bits in both octets", {0x01, 0x80}, 7, "\n'110000000'B\n", "\n'000000011'B\n"},
        {"four octets",
         {0x80, 0x00, 0x00, 0x01},
         0,
         "\n'10000000000000000000000000000001'B\n",
         "\n'10000000000000000000000000000001'B\n"},
    };
    for (const auto &c : cases) {
        for (int reverse : {1, 0}) {
            SCOPED_TRACE(std::string(c.fault) + (reverse ? ", reversed" : ", in order"));
            restart();
            reverse_bitstring = reverse;
            Bytes input = c.content;
            input.push_back(TRAILER);
            print_bit_string(feed(input), static_cast<int>(c.content.size()), c.unused, 2);
            EXPECT_EQ(dump(), reverse ? c.reversed : c.in_order);
            EXPECT_EQ(position(), static_cast<long>(c.content.size()));
            EXPECT_EQ(in_.get(), TRAILER);
        }
    }
}

TEST_F(BitStringFormat, UnusedCountsAboveSevenConsumeTheWholeContent) {
    struct Case {
        Bytes content;
        int unused;
        std::string expected;
    };
    const Case cases[] = {
        // 16 - 9 = 7 bits are shown; both octets are still consumed.
        {{0xFF, 0xFF}, 9, "Error: Invalid number 9 of unused bits.\n\n'1111111'B\n"},
        {{0xFF}, 8, "Error: Invalid number 8 of unused bits.\n\n''B\n"},
        {{0x12, 0x34, 0x56, 0x78}, 255, "Error: Invalid number 255 of unused bits.\n\n''B\n"},
    };
    for (const auto &c : cases) {
        for (int reverse : {1, 0}) {
            SCOPED_TRACE(c.unused);
            restart();
            reverse_bitstring = reverse;
            Bytes input = c.content;
            input.push_back(TRAILER);
            print_bit_string(feed(input), static_cast<int>(c.content.size()), c.unused, 2);
            EXPECT_EQ(dump(), c.expected);
            EXPECT_EQ(error_count, 1);
            EXPECT_EQ(position(), static_cast<long>(c.content.size()));
            EXPECT_EQ(in_.get(), TRAILER);
        }
    }
}

TEST_F(BitStringFormat, TruncatedContentPrintsNoDigits) {
    print_bit_string(feed({0xF0}), 3, 4, 2);
    EXPECT_EQ(dump(), "\nError: Truncated BIT STRING data.\n");
    EXPECT_EQ(error_count, 1);
    EXPECT_EQ(position(), 1);
}

}  // namespace
}  // namespace printer_test
