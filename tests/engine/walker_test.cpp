// Structure walker: record lines, container checks and the failure paths.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dump_run.h"
#include "engine/state.h"

namespace {

using dump_run::Bytes;
using dump_run::dump_of;
using dump_run::structure_lines;
using Lines = std::vector<std::string>;

const char *const kSpuriousEoc = "Error: Spurious EOC in definite-length item.";
const char *const kOneByte = "Error: Inconsistent object length, 1 byte difference.";

struct WalkRow {
    const char *fault;
    Bytes bytes;
    Lines lines;  // record lines and diagnostics, in order
    long errors;
};

const WalkRow kWalkRows[] = {
    {"well-formed definite SEQUENCE",
     {0x30, 0x06, 0x02, 0x01, 0x05, 0x01, 0x01, 0xFF},
     {"^0 0 2 6 : SEQUENCE", "^1 2 2 1 : INTEGER", "^1 5 2 1 : BOOLEAN"},
     0},
    {"indefinite SEQUENCE closed by end-of-contents",
     {0x30, 0x80, 0x02, 0x01, 0x05, 0x00, 0x00},
     {"^0 0 2 0 : SEQUENCE", "^1 2 2 1 : INTEGER", "^1 5 2 0 : "},
     0},
    {"empty input", {}, {}, 0},
    {"stray last octet 00 inside the container",
     {0x30, 0x07, 0x02, 0x01, 0x05, 0x01, 0x01, 0xFF, 0x00},
     {"^0 0 2 7 : SEQUENCE", "^1 2 2 1 : INTEGER", "^1 5 2 1 : BOOLEAN", kOneByte},
     1},
    {"stray last octet 32 or above",
     {0x30, 0x04, 0x02, 0x01, 0x05, 0x80},
     {"^0 0 2 4 : SEQUENCE", "^1 2 2 1 : INTEGER", kOneByte},
     1},
    {"last octet 05 starts an item that runs past the container",
     {0x30, 0x04, 0x02, 0x01, 0x05, 0x05, 0x00},
     {"^0 0 2 4 : SEQUENCE", "^1 2 2 1 : INTEGER", "^1 5 2 0 : NULL", kOneByte},
     1},
    {"child runs one octet past the container",
     {0x30, 0x05, 0x02, 0x01, 0x05, 0x01, 0x01, 0xFF},
     {"^0 0 2 5 : SEQUENCE", "^1 2 2 1 : INTEGER", "^1 5 2 1 : BOOLEAN", kOneByte},
     1},
    {"constructed child two octets past the container",
     {0x30, 0x04, 0x30, 0x04, 0x05, 0x00, 0x05, 0x00},
     {"^0 0 2 4 : SEQUENCE", "^1 2 2 4 : SEQUENCE", "^2 4 2 0 : NULL", "^2 6 2 0 : NULL",
      "Error: Inconsistent object length, 2 bytes difference."},
     1},
    {"end-of-contents in a definite container, filling it",
     {0x30, 0x05, 0x02, 0x01, 0x05, 0x00, 0x00},
     {"^0 0 2 5 : SEQUENCE", "^1 2 2 1 : INTEGER", kSpuriousEoc, "^1 5 2 0 : "},
     1},
    {"end-of-contents header announcing content: the content is not read",
     {0x30, 0x80, 0x00, 0x02, 0x05, 0x00},
     {"^0 0 2 0 : SEQUENCE", "^1 2 2 2 : "},
     0},
    {"indefinite SEQUENCE never closed",
     {0x30, 0x80, 0x02, 0x01, 0x05},
     {"^0 0 2 0 : SEQUENCE", "^1 2 2 1 : INTEGER",
      "Error: Inconsistent object length, -3 byte difference."},
     1},
    {"truncated content: every open container reports the shortfall",
     {0x30, 0x06, 0x30, 0x04, 0x05, 0x00},
     {"^0 0 2 6 : SEQUENCE", "^1 2 2 4 : SEQUENCE", "^2 4 2 0 : NULL",
      "Error: Inconsistent object length, 2 bytes difference.",
      "Error: Inconsistent object length, 2 bytes difference.",
      "Error: Inconsistent object length, 2 bytes difference."},
     3},
    {"truncated header: only whole items count against the container",
     {0x30, 0x03, 0x02},
     {"^0 0 2 3 : SEQUENCE", "Error: Inconsistent object length, 3 bytes difference.",
      "Error: Inconsistent object length, 2 bytes difference."},
     2},
    {"input ends inside a long-form length",
     {0x30, 0x05, 0x04, 0x82, 0x01},
     {"^0 0 2 5 : SEQUENCE", "Error: Inconsistent object length, 5 bytes difference.",
      "Error: Inconsistent object length, 2 bytes difference."},
     2},
    {"five length octets at the top: nothing written, nothing counted",
     {0x30, 0x85, 0x01, 0x02, 0x03, 0x04, 0x05},
     {},
     0},
    {"five length octets inside a container: the parent counts 1 byte",
     {0x30, 0x03, 0x02, 0x85, 0x01},
     {"^0 0 2 3 : SEQUENCE", kOneByte, "Error: Inconsistent object length, 1 byte difference."},
     2},
    {"non-canonical length of a container: reported before its content",
     {0x30, 0x81, 0x03, 0x02, 0x01, 0x05},
     {"^0 0 3 3 : SEQUENCE", "Error: Length '03' has non-canonical encoding.",
      "^1 3 2 1 : INTEGER"},
     1},
    {"non-canonical length of an empty container",
     {0x30, 0x82, 0x00, 0x00},
     {"^0 0 4 0 : SEQUENCE", "Error: Length '82 00 00' has non-canonical encoding."},
     1},
    {"length of 2^31 - 1 at the top: the extent does not overflow",
     {0x30, 0x84, 0x7F, 0xFF, 0xFF, 0xFF, 0x05, 0x00},
     {"^0 0 6 2147483647 : SEQUENCE", "^1 6 2 0 : NULL",
      "Error: Inconsistent object length, 2147483645 bytes difference.",
      "Error: Inconsistent object length, 2147483645 bytes difference."},
     2},
    {"first item consumes less than it announces: the top level goes on inside its extent",
     {0x05, 0x02, 0x05, 0x00, 0x05, 0x00},
     {"^0 0 2 2 : NULL", "^0 2 2 0 : NULL"},
     0},
};

TEST(WalkItems, StructureAndDiagnostics) {
    for (const WalkRow &row : kWalkRows) {
        SCOPED_TRACE(row.fault);
        const dump_run::Result result = dump_run::walk_bytes(row.bytes);
        EXPECT_EQ(structure_lines(result.dump), row.lines);
        EXPECT_EQ(result.errors, row.errors);
    }
}

TEST(WalkItems, InvalidLengthFieldGoesToStandardError) {
    testing::internal::CaptureStderr();
    const dump_run::Result result =
        dump_run::walk_bytes({0x30, 0x85, 0x01, 0x02, 0x03, 0x04, 0x05});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nError: Invalid data encountered at position 2: 30 85.\n");
    EXPECT_EQ(result.dump, "");
}

// n SEQUENCEs of indefinite length inside each other, then n end-of-contents.
Bytes nested_indefinite(int n) {
    Bytes bytes;
    for (int i = 0; i < n; ++i) bytes.insert(bytes.end(), {0x30, 0x80});
    for (int i = 0; i < n; ++i) bytes.insert(bytes.end(), {0x00, 0x00});
    return bytes;
}

TEST(WalkItems, NestingBeyondEightyLevels) {
    const dump_run::Result result = dump_run::walk_bytes(nested_indefinite(81));
    Lines expected;
    for (int level = 0; level < 80; ++level)
        expected.push_back("^" + std::to_string(level) + " " + std::to_string(2 * level) +
                           " 2 0 : SEQUENCE");
    // Level 80 is walked but not written; level 81 is refused.
    expected.push_back("Error: Object contains more than 80 levels of nesting.");
    expected.push_back(kOneByte);
    // The end-of-contents of levels 79 down to 1 (level 80's is not written).
    for (int level = 79; level >= 1; --level)
        expected.push_back("^" + std::to_string(level) + " " +
                           std::to_string(162 + 2 * (80 - level)) + " 2 0 : ");
    EXPECT_EQ(structure_lines(result.dump), expected);
    EXPECT_EQ(result.errors, 2);

    // 80 levels are within bounds.
    const dump_run::Result within = dump_run::walk_bytes(nested_indefinite(80));
    EXPECT_EQ(within.errors, 0);
}

// A container whose real length equals the top-level marker is walked like
// any other: all its children, no length errors.
TEST(WalkItems, NestedContainerOfTheMarkerLength) {
    constexpr int kInner = quodex::TOP_LEVEL_LENGTH;  // 0x02B589
    constexpr int kNulls = (kInner - 3) / 2;
    constexpr int kOuter = kInner + 5;
    Bytes bytes{0x30, 0x83, (kOuter >> 16) & 0xFF, (kOuter >> 8) & 0xFF, kOuter & 0xFF,
                0x30, 0x83, (kInner >> 16) & 0xFF, (kInner >> 8) & 0xFF, kInner & 0xFF};
    for (int i = 0; i < kNulls; ++i) bytes.insert(bytes.end(), {0x05, 0x00});
    bytes.insert(bytes.end(), {0x02, 0x01, 0x05});

    const dump_run::Result result = dump_run::walk_bytes(bytes);
    const Lines lines = structure_lines(result.dump);
    EXPECT_EQ(result.errors, 0);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 + kNulls + 1));
    EXPECT_EQ(lines[1], "^1 5 5 177545 : SEQUENCE");
    EXPECT_EQ(lines.back(), "^2 " + std::to_string(10 + 2 * kNulls) + " 2 1 : INTEGER");
}

TEST(WalkItems, HeaderDump) {
    const struct {
        const char *what;
        int level;
        Bytes bytes;
        const char *first_line;
    } rows[] = {
        {"header only", 1, {0x04, 0x03, 0x41, 0x42, 0x43}, "<04 03>"},
        {"level 2 adds the content", 2, {0x04, 0x03, 0x41, 0x42, 0x43}, "<04 03 41 42 43>"},
        {"at most 24 octets in all", 2,
         Bytes{0x04, 0x1E, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
               0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13,
               0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D},
         "<04 1E 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15>"},
        {"content peek stops at the end of input", 2, {0x30, 0x05, 0x05, 0x00}, "<30 05 05 00>"},
    };
    const int saved = quodex::header_dump_level;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        quodex::header_dump_level = row.level;
        const dump_run::Result result = dump_run::walk_bytes(row.bytes);
        const Lines lines = dump_run::split_lines(result.dump);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], row.first_line);
        EXPECT_EQ(lines[1].rfind("^0 0 2 ", 0), 0u) << lines[1];
    }
    quodex::header_dump_level = saved;
    // The peek gives the octets back: the item is printed from its content.
    quodex::header_dump_level = 2;
    const dump_run::Result peeked = dump_run::walk_bytes({0x30, 0x03, 0x02, 0x01, 0x05});
    quodex::header_dump_level = saved;
    EXPECT_EQ(structure_lines(peeked.dump), (Lines{"^0 0 2 3 : SEQUENCE", "^1 2 2 1 : INTEGER"}));
    EXPECT_EQ(peeked.errors, 0);
}

TEST(WalkItems, MaxDisplayLevelDropsDeepRecordsButNotErrors) {
    const int saved = quodex::max_display_level;
    quodex::max_display_level = 1;
    const dump_run::Result result =
        dump_run::walk_bytes({0x30, 0x05, 0x02, 0x01, 0x05, 0x00, 0x00});
    quodex::max_display_level = saved;
    EXPECT_EQ(structure_lines(result.dump), (Lines{"^0 0 2 5 : SEQUENCE", kSpuriousEoc}));
}

TEST(ProbeInput, Base64TextIsRefusedWithoutADump) {
    const struct {
        const char *what;
        std::string text;
        bool base64;
    } rows[] = {
        {"PEM body", "MIIBIjANBgkq", true},
        {"armour dashes", "-----BEGIN", true},
        {"SEQUENCE whose length octet is a digit and third octet 0",
         "0\x34"
         "0\x32\x02\x01",
         false},
        {"short text", "MI", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        testing::internal::CaptureStderr();
        const dump_run::Result result =
            dump_run::walk_bytes(Bytes(row.text.begin(), row.text.end()));
        const std::string err = testing::internal::GetCapturedStderr();
        const bool reported =
            err.find(
                "Error: This file appears to be a base64-encoded text file, not binary "
                "data.\n       In order to display it you first need to decode it into "
                "its\n       binary form.\n") != std::string::npos;
        EXPECT_EQ(reported, row.base64);
        if (row.base64) {
            EXPECT_EQ(result.dump, "");
            EXPECT_EQ(result.position, 0);
        }
    }
}

// dump_print formats the common conversions itself: byte for byte what the
// C library writes.
template <typename... Args>
void expect_as_printf(const char *format, Args... args) {
    std::vector<char> expected(std::snprintf(nullptr, 0, format, args...) + 1);
    std::snprintf(expected.data(), expected.size(), format, args...);
    const std::string written = dump_of([&] { quodex::dump_print(0, format, args...); });
    EXPECT_EQ(written, expected.data()) << "format: " << format;
}

TEST(DumpPrint, WritesWhatPrintfWrites) {
    expect_as_printf("%02X", 0x0A);
    expect_as_printf(" %02X", 0xFF);
    expect_as_printf("%02X", 0x1234);  // wider than two digits
    expect_as_printf("%X|%lX", 0u, 0xFFFFFFFFUL);
    expect_as_printf("%c%c-%c%c-", '2', '6', '0', '1');
    expect_as_printf("[%s%d]\n", "CONTEXT ", 0);
    expect_as_printf("%d unused bit%s\n", 7, "s");
    expect_as_printf("%d %d %ld %ld", INT_MIN, INT_MAX, LONG_MIN, LONG_MAX);
    expect_as_printf("100%% %s", "done");
    expect_as_printf((std::string(300, 'x') + "%d%s").c_str(), 42, std::string(600, 'y').c_str());
    expect_as_printf("%5d|%-3s|%.2f|%lu", 42, "a", 1.5, 7UL);  // left to the C library
}

TEST(DumpPrint, DropsLevelsFromTheDisplayLimitOn) {
    std::FILE *dump = std::tmpfile();
    quodex::dump_stream = dump;
    quodex::dump_print(quodex::max_display_level, "%s", "dropped");
    quodex::dump_print(1000, "%02X", 1);
    quodex::dump_print(quodex::max_display_level - 1, "%s", "kept");
    quodex::flush_dump();
    quodex::dump_stream = nullptr;
    EXPECT_EQ(std::ftell(dump), 4);
    std::fclose(dump);
}

// Any input: every walk ends, consumes no more than the input and leaves the
// process sound (the sanitizer build checks the memory accesses).
TEST(WalkItems, ArbitraryInputEnds) {
    std::mt19937 random(20261213);
    const Bytes seeds[] = {
        {0x30, 0x80, 0x30, 0x80, 0x04, 0x03, 0x02, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00},
        {0x30, 0x0E, 0x06, 0x03, 0x55, 0x1D, 0x13, 0x04, 0x07, 0x30, 0x05, 0x01, 0x01, 0xFF, 0x02,
         0x00},
        {0x03, 0x08, 0x00, 0x30, 0x05, 0x02, 0x03, 0x01, 0x00, 0x01, 0x17, 0x0D, 0x32, 0x36},
    };
    testing::internal::CaptureStderr();  // untrusted-data messages
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes;
        if (round % 2 == 0) {
            bytes = seeds[round % 3];
            for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
                bytes[random() % bytes.size()] = static_cast<unsigned char>(random());
        } else {
            bytes.resize(random() % 48);
            for (unsigned char &b : bytes)
                b = static_cast<unsigned char>(random() % 4 == 0 ? random() % 0x32 : random());
        }
        const dump_run::Result result = dump_run::walk_bytes(bytes);
        ASSERT_LE(result.position, static_cast<long>(bytes.size()));
        ASSERT_GE(result.errors, 0);
    }
    testing::internal::GetCapturedStderr();
}

}  // namespace
