// Item header reader: identifier and length octets, non-canonical lengths,
// truncation, and the two small reporters.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "dump_run.h"
#include "engine/state.h"

namespace {

using dump_run::Bytes;
using dump_run::dump_of;

struct HeaderRow {
    const char *fault;  // what the row exercises
    Bytes bytes;
    int result;
    int id, tag;
    std::int32_t length;
    int indefinite, noncanonical_at, header_size;
    long consumed;  // octets the reader took (its position)
};

// Octets the last read_from took.
long last_consumed = 0;

// Reads one header from bytes; returns the result and leaves the next octet
// of the input in *next (EOF when none).
int read_from(const Bytes &bytes, quodex::ItemHeader &h, int *next = nullptr) {
    quodex::Input input;
    input.attach_memory(bytes.data(), bytes.size());
    const int result = quodex::read_item_header(input, h);
    last_consumed = input.position();
    if (next) *next = input.get();
    return result;
}

const HeaderRow kHeaderRows[] = {
    {"short form", {0x02, 0x01, 0x05}, 1, 0x00, 2, 1, 0, 0, 2, 2},
    {"indefinite form, never flagged", {0x30, 0x80}, 1, 0x20, 16, 0, 1, 0, 2, 2},
    {"end-of-contents octets", {0x00, 0x00}, 1, 0x00, 0, 0, 0, 0, 2, 2},
    {"long form not needed: flagged at the value octet",
     {0x04, 0x81, 0x05},
     1,
     0,
     4,
     5,
     0,
     2,
     3,
     3},
    {"smallest length that needs the long form", {0x04, 0x81, 0x80}, 1, 0, 4, 128, 0, 0, 3, 3},
    {"redundant leading zero: flagged at 82", {0x04, 0x82, 0x00, 0x80}, 1, 0, 4, 128, 0, 1, 4, 4},
    {"leading zero and short value: the zero wins",
     {0x04, 0x82, 0x00, 0x05},
     1,
     0,
     4,
     5,
     0,
     1,
     4,
     4},
    {"canonical two-octet length starting FF",
     {0x04, 0x82, 0xFF, 0x80},
     1,
     0,
     4,
     0xFF80,
     0,
     0,
     4,
     4},
    {"four octets with the top bit set: negative",
     {0x04, 0x84, 0x80, 0, 0, 0},
     1,
     0,
     4,
     INT32_MIN,
     0,
     0,
     6,
     6},
    {"largest positive length",
     {0x04, 0x84, 0x7F, 0xFF, 0xFF, 0xFF},
     1,
     0,
     4,
     INT32_MAX,
     0,
     0,
     6,
     6},
    {"five length octets refused", {0x04, 0x85, 1, 2, 3, 4, 5}, -1, 0, 4, 0, 0, 0, 2, 2},
    {"length octet FF refused", {0x04, 0xFF, 0}, -1, 0, 4, 0, 0, 0, 2, 2},
    {"high tag form, one subsequent octet", {0x9F, 0x1F, 0x05}, 1, 0x80, 31, 5, 0, 0, 3, 3},
    {"high tag form, three subsequent octets",
     {0x9F, 0x81, 0x80, 0x01, 0x00},
     1,
     0x80,
     16385,
     0,
     0,
     0,
     5,
     5},
    {"high tag form, a fourth octet is refused",
     {0x9F, 0x81, 0x80, 0x80, 0x01, 0x00},
     0,
     0x80,
     0x4000,
     0,
     0,
     0,
     4,
     4},
    {"context, constructed, high tag, indefinite", {0xBF, 0x22, 0x80}, 1, 0xA0, 34, 0, 1, 0, 3, 3},
    {"empty input", {}, 0, 0, 0, 0, 0, 0, 0, 0},
    {"input ends after the identifier", {0x30}, 0, 0x20, 16, 0, 0, 0, 1, 1},
    {"input ends inside a high tag", {0x9F, 0x81}, 0, 0x80, 1, 0, 0, 0, 2, 2},
    {"input ends inside the length octets", {0x04, 0x82, 0x01}, 0, 0, 4, 0x01, 0, 0, 3, 3},
};

TEST(ReadItemHeader, DecodesTable) {
    for (const HeaderRow &row : kHeaderRows) {
        SCOPED_TRACE(row.fault);
        quodex::ItemHeader h;
        const int result = read_from(row.bytes, h);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(last_consumed, row.consumed);
        if (result == 0) continue;  // the fields of an absent item are not used
        EXPECT_EQ(h.id, row.id);
        EXPECT_EQ(h.tag, row.tag);
        EXPECT_EQ(h.header_size, row.header_size);
        for (int i = 0; i < h.header_size; ++i) EXPECT_EQ(h.header[i], row.bytes[i]);
        if (result == -1) continue;
        EXPECT_EQ(h.length, row.length);
        EXPECT_EQ(h.indefinite, row.indefinite);
        EXPECT_EQ(h.noncanonical_at, row.noncanonical_at);
    }
}

TEST(ReadItemHeader, ConsumesOnlyTheHeader) {
    for (const HeaderRow &row : kHeaderRows) {
        if (row.result != 1) continue;
        SCOPED_TRACE(row.fault);
        Bytes longer = row.bytes;
        longer.resize(static_cast<std::size_t>(row.header_size));
        longer.push_back(0xAA);
        quodex::ItemHeader h;
        int next = EOF;
        EXPECT_EQ(read_from(longer, h, &next), 1);
        EXPECT_EQ(last_consumed, row.header_size);
        EXPECT_EQ(next, 0xAA);
    }
}

TEST(ReportNoncanonicalLength, ShowsTheNoncanonicalOctets) {
    const struct {
        Bytes bytes;
        const char *shown;
    } rows[] = {
        {{0x04, 0x81, 0x05}, "05"},                             // long form not needed
        {{0x04, 0x82, 0x00, 0x80}, "82 00 80"},                 // leading zero
        {{0x9F, 0x1F, 0x83, 0x00, 0x00, 0x05}, "83 00 00 05"},  // after a high tag
    };
    for (const auto &row : rows) {
        quodex::ItemHeader h;
        ASSERT_EQ(read_from(row.bytes, h), 1);
        quodex::error_count = 0;
        EXPECT_EQ(dump_of([&] { quodex::report_noncanonical_length(h); }),
                  std::string("Error: Length '") + row.shown + "' has non-canonical encoding.\n");
        EXPECT_EQ(quodex::error_count, 1);
    }
}

TEST(ReportEof, CountsAndWordsTheMissingOctets) {
    const struct {
        int level;
        long missing;
        const char *text;
    } rows[] = {
        {1, 0, "\nError: Unexpected EOF, 1 byte missing.\n"},
        {1, 1, "\nError: Unexpected EOF, 1 byte missing.\n"},
        {1, 2, "\nError: Unexpected EOF, 2 bytes missing.\n"},
        // Beyond the display level the line end is dropped, the error is not.
        {quodex::MAX_NESTING_LEVEL, 7, "Error: Unexpected EOF, 7 bytes missing.\n"},
    };
    for (const auto &row : rows) {
        quodex::error_count = 0;
        EXPECT_EQ(dump_of([&] { quodex::report_eof(row.level, row.missing); }), row.text);
        EXPECT_EQ(quodex::error_count, 1);
    }
}

}  // namespace
