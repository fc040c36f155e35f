// Item printer: one whole item (header and content) per case. The header is
// read with the engine's own reader; the record prefix is the walker's, so
// the dump holds what print_item writes after it.
#include <cstdio>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "engine/state.h"
#include "tests/engine/printer_fixture.h"

namespace printer_test {
namespace {

using namespace quodex;

constexpr int TRAILER = 0xEE;

Bytes hex(const std::string &text) {
    Bytes b;
    std::istringstream in(text);
    std::string cell;
    while (in >> cell) b.push_back(static_cast<std::uint8_t>(std::stoul(cell, nullptr, 16)));
    return b;
}

Bytes text_octets(const std::string &prefix_hex, const std::string &text) {
    Bytes b = hex(prefix_hex);
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

struct ItemCase {
    const char *what;
    Bytes item;
    std::string dump;
    long errors = 0;
    int consumed = -1;             // octets of the item consumed; -1: all of them
    std::string diagnostics = "";  // standard error
    bool truncated = false;        // the input ends inside the item
    int outline = 0;
    int encapsulated = 1;
    int text_column = 0;
    int hidden_strings = 1;
    int level = 0;
};

class ItemPrinter : public DumpCapture {
  protected:
    // Runs each case as given and, unless its input is cut short, again with
    // a trailing octet that must be left unread.
    void run(const ItemCase *begin, const ItemCase *end) {
        for (const ItemCase *c = begin; c != end; ++c) {
            for (bool trailer : {false, true}) {
                if (trailer && c->truncated) continue;
                SCOPED_TRACE(std::string(c->what) + (trailer ? " + trailing octet" : ""));
                restart();
                outline_only = c->outline;
                decode_encapsulated = c->encapsulated;
                show_text = c->text_column;
                check_hidden_strings = c->hidden_strings;
                Bytes input = c->item;
                if (trailer) input.push_back(TRAILER);
                quodex::Input &in = feed(input);
                ItemHeader h;
                ASSERT_EQ(read_item_header(in, h), 1);
                std::fflush(stdout);
                ::testing::internal::CaptureStderr();
                print_item(in, h, c->level);
                const std::string diagnostics = ::testing::internal::GetCapturedStderr();
                EXPECT_EQ(dump(), c->dump);
                EXPECT_EQ(diagnostics, c->diagnostics);
                EXPECT_EQ(error_count, c->errors);
                const long consumed =
                    c->consumed < 0 ? static_cast<long>(c->item.size()) : c->consumed;
                EXPECT_EQ(position(), consumed);
                if (trailer) {
                    const int next = static_cast<std::size_t>(consumed) < c->item.size()
                                         ? c->item[static_cast<std::size_t>(consumed)]
                                         : TRAILER;
                    EXPECT_EQ(in.get(), next);
                }
            }
        }
    }
};

TEST_F(ItemPrinter, RecordTextAndSimpleValues) {
    const ItemCase cases[] = {
        {.what = "INTEGER", .item = hex("02 01 05"), .dump = "INTEGER\n5\n"},
        {.what = "ENUMERATED", .item = hex("0A 01 02"), .dump = "ENUMERATED\n2\n"},
        {.what = "long INTEGER as an integer hex block",
         .item = hex("02 05 00 7F 01 02 03"),
         .dump = "INTEGER\n00 7F 01 02 03\nError: Integer '00 7F ...' has non-DER encoding.\n",
         .errors = 1},
        {.what = "context-specific, constructed",
         .item = hex("A0 03 02 01 05"),
         .dump = "[CONTEXT 0]\n^1 2 2 1 : INTEGER\n5\n"},
        {.what = "context-specific, two octets are never text",
         .item = hex("80 02 41 42"),
         .dump = "[CONTEXT 0]\n41 42\n"},
        {.what = "context-specific, high tag form, empty",
         .item = hex("9F 23 00"),
         .dump = "[CONTEXT 35]\n\n"},
        {.what = "application, high tag form",
         .item = hex("5F 21 01 00"),
         .dump = "[APPLICATION 33]\n00\n"},
        {.what = "private", .item = hex("C5 01 00"), .dump = "[PRIVATE 5]\n00\n"},
        {.what = "BOOLEAN TRUE", .item = hex("01 01 FF"), .dump = "BOOLEAN\nTRUE\n"},
        {.what = "BOOLEAN FALSE", .item = hex("01 01 00"), .dump = "BOOLEAN\nFALSE\n"},
        {.what = "BOOLEAN, non-DER TRUE",
         .item = hex("01 01 01"),
         .dump = "BOOLEAN\nTRUE\nError: BOOLEAN '01' has non-DER encoding.\n",
         .errors = 1},
        {.what = "BOOLEAN too long: one octet read, the rest left to the walker",
         .item = hex("01 02 FF FF"),
         .dump = "BOOLEAN\nError: BOOLEAN has invalid length 2.\nTRUE\n",
         .errors = 1,
         .consumed = 3},
        {.what = "NULL", .item = hex("05 00"), .dump = "NULL\n"},
        {.what = "NULL with content: left unread",
         .item = hex("05 01 00"),
         .dump = "NULL\n",
         .consumed = 2},
        {.what = "primitive SEQUENCE: content left unread",
         .item = hex("10 03 02 01 05"),
         .dump = "SEQUENCE\n\nError: SEQUENCE has invalid primitive encoding.\n",
         .errors = 1,
         .consumed = 2},
        {.what = "primitive SET, empty",
         .item = hex("11 00"),
         .dump = "SET\n\nError: SET has invalid primitive encoding.\n",
         .errors = 1},
        {.what = "EXTERNAL is not decoded",
         .item = hex("08 01 00"),
         .dump = "EXTERNAL\n\nUnrecognised primitive, hex value is:00\n",
         .errors = 1},
        {.what = "universal tag 33",
         .item = hex("1F 21 01 00"),
         .dump = "Unknown_(Reserved)\n\nUnrecognised primitive, hex value is:00\n",
         .errors = 1},
        {.what = "end-of-contents in the high tag form",
         .item = hex("1F 00 00"),
         .dump = "End-of-contents_octets\n<<EOC>> \n"},
        {.what = "OBJECT IDENTIFIER",
         .item = hex("06 03 55 04 03"),
         .dump = "OBJECT_IDENTIFIER\n2 5 4 3\n"},
        {.what = "values beyond the display level: errors only",
         .item = hex("01 01 01"),
         .dump = "Error: BOOLEAN '01' has non-DER encoding.\n",
         .errors = 1,
         .level = MAX_NESTING_LEVEL},
    };
    run(std::begin(cases), std::end(cases));
}

TEST_F(ItemPrinter, StringAndTimeTypesChooseTheirKind) {
    const ItemCase cases[] = {
        {.what = "PrintableString checks its set",
         .item = text_octets("13 03", "A*B"),
         .dump = "PrintableString\nA*B\nError: PrintableString contains illegal character(s).\n",
         .errors = 1},
        {.what = "VisibleString is checked as printable",
         .item = text_octets("1A 03", "A*B"),
         .dump = "VisibleString\nA*B\nError: PrintableString contains illegal character(s).\n",
         .errors = 1},
        {.what = "IA5String allows *",
         .item = text_octets("16 03", "A*B"),
         .dump = "IA5String\nA*B\n"},
        {.what = "TeletexString keeps 8-bit octets",
         .item = hex("14 01 E9"),
         .dump = "TeletexString\n\xE9\n"},
        {.what = "UTF8String", .item = hex("0C 02 C3 A9"), .dump = "UTF8String\n\xC3\xA9\n"},
        {.what = "BMPString", .item = hex("1E 02 00 41"), .dump = "BMPString\nA\n"},
        {.what = "UTCTime",
         .item = text_octets("17 0D", "240711162453Z"),
         .dump = "UTCTime\n2024-07-11 16:24:53 GMT\n"},
        {.what = "GeneralizedTime",
         .item = text_octets("18 0F", "20240711162453Z"),
         .dump = "GeneralizedTime\n2024-07-11 16:24:53 GMT\n"},
    };
    run(std::begin(cases), std::end(cases));
}

TEST_F(ItemPrinter, ZeroLength) {
    const std::string zero = "\n\nError: Object has zero length.\n";
    const ItemCase cases[] = {
        {.what = "INTEGER", .item = hex("02 00"), .dump = "INTEGER" + zero, .errors = 1},
        {.what = "UTCTime", .item = hex("17 00"), .dump = "UTCTime" + zero, .errors = 1},
        {.what = "OBJECT IDENTIFIER",
         .item = hex("06 00"),
         .dump = "OBJECT_IDENTIFIER" + zero,
         .errors = 1},
        {.what = "OCTET STRING may be empty", .item = hex("04 00"), .dump = "OCTET_STRING\n\n"},
        {.what = "UTF8String may be empty", .item = hex("0C 00"), .dump = "UTF8String\n\n"},
        {.what = "SEQUENCE may be empty", .item = hex("30 00"), .dump = "SEQUENCE\n"},
        {.what = "application, primitive",
         .item = hex("41 00"),
         .dump = "[APPLICATION 1]" + zero,
         .errors = 1},
        {.what = "application, constructed: tested before the walk",
         .item = hex("61 00"),
         .dump = "[APPLICATION 1]" + zero,
         .errors = 1},
        {.what = "private", .item = hex("C1 00"), .dump = "[PRIVATE 1]" + zero, .errors = 1},
        {.what = "context-specific, primitive", .item = hex("81 00"), .dump = "[CONTEXT 1]\n\n"},
        {.what = "context-specific, constructed", .item = hex("A1 00"), .dump = "[CONTEXT 1]\n"},
    };
    run(std::begin(cases), std::end(cases));
}

TEST_F(ItemPrinter, BitStrings) {
    const ItemCase cases[] = {
        {.what = "empty", .item = hex("03 01 00"), .dump = "BIT_STRING\n(no bits set)\n"},
        {.what = "empty with unused bits: the next item starts after them",
         .item = hex("03 01 03"),
         .dump = "BIT_STRING\n3 unused bits\n"
                 "Error: Empty BIT STRING has non-zero unused-bits value.\n",
         .errors = 1},
        {.what = "one bit",
         .item = hex("03 02 07 80"),
         .dump = "BIT_STRING\n7 unused bits\n\n'1'B (bit 0)\n"},
        {.what = "singular unused bit",
         .item = hex("03 02 01 FE"),
         .dump = "BIT_STRING\n1 unused bit\n\n'1111111'B\n"},
        {.what = "four octets: still digits",
         .item = hex("03 05 00 80 00 00 01"),
         .dump = "BIT_STRING\n\n'10000000000000000000000000000001'B\n"},
        {.what = "five octets: a bit string hex block",
         .item = hex("03 06 03 80 81 82 83 80"),
         .dump = "BIT_STRING\n3 unused bits\n80 81 82 83 80\n"
                 "Error: Spurious zero bits in bitstring.\n",
         .errors = 1},
        {.what = "five octets, unused-bits count out of range",
         .item = hex("03 06 09 00 01 02 03 04"),
         .dump = "BIT_STRING\n9 unused bits\nError: Invalid number 9 of unused bits.\n"
                 "00 01 02 03 04\n",
         .errors = 1},
        {.what = "short, unused-bits count out of range",
         .item = hex("03 03 FF 12 34"),
         .dump = "BIT_STRING\n255 unused bits\nError: Invalid number 255 of unused bits.\n\n''B\n",
         .errors = 1},
        {.what = "encapsulated SEQUENCE",
         .item = hex("03 06 00 30 03 02 01 05"),
         .dump = "BIT_STRING\n^1 3 2 3 : SEQUENCE\n^2 5 2 1 : INTEGER\n5\n"},
        {.what = "encapsulation switched off",
         .item = hex("03 06 00 30 03 02 01 05"),
         .dump = "BIT_STRING\n30 03 02 01 05\n",
         .encapsulated = 0},
    };
    run(std::begin(cases), std::end(cases));
}

TEST_F(ItemPrinter, OctetStringContent) {
    const ItemCase cases[] = {
        {.what = "encapsulated INTEGER",
         .item = hex("04 05 02 03 01 00 01"),
         .dump = "OCTET_STRING\n^1 2 2 3 : INTEGER\n65537\n"},
        {.what = "encapsulation switched off",
         .item = hex("04 05 02 03 01 00 01"),
         .dump = "OCTET_STRING\n02 03 01 00 01\n",
         .encapsulated = 0},
        {.what = "indefinite SEQUENCE whose first element fits",
         .item = hex("04 07 30 80 02 01 05 00 00"),
         .dump = "OCTET_STRING\n^1 2 2 0 : SEQUENCE\n^2 4 2 1 : INTEGER\n5\n^2 7 2 0 : \n"},
        {.what = "indefinite SEQUENCE whose first element is too long",
         .item = hex("04 04 30 80 04 09"),
         .dump = "OCTET_STRING\n30 80 04 09\n"},
        {.what = "an indefinite item cannot fill the content",
         .item = hex("04 02 31 80"),
         .dump = "OCTET_STRING\n31 80\n"},
        {.what = "an item that does not fill the content",
         .item = hex("04 04 02 01 05 00"),
         .dump = "OCTET_STRING\n02 01 05 00\n"},
        {.what = "application item is not taken for nested content",
         .item = hex("04 03 41 01 00"),
         .dump = "OCTET_STRING\n41 01 00\n"},
        {.what = "context-specific item is",
         .item = hex("04 03 81 01 00"),
         .dump = "OCTET_STRING\n^1 2 2 1 : [CONTEXT 1]\n00\n"},
        {.what = "constructed item other than SEQUENCE or SET is not",
         .item = hex("04 04 A1 02 05 00"),
         .dump = "OCTET_STRING\nA1 02 05 00\n"},
        {.what = "text", .item = text_octets("04 03", "ABC"), .dump = "OCTET_STRING\nABC\n"},
        {.what = "text column: no guessing",
         .item = text_octets("04 03", "ABC"),
         .dump = "OCTET_STRING\n    41 42 43                   ABC\n",
         .text_column = 1},
        {.what = "hidden text is checked",
         .item = hex("04 03 41 09 42"),
         .dump = "OCTET_STRING\nA.B\nError: IA5String contains illegal character(s).\n",
         .errors = 1},
        {.what = "hidden text unchecked with option o",
         .item = hex("04 03 41 09 42"),
         .dump = "OCTET_STRING\nA.B\n",
         .hidden_strings = 0},
    };
    run(std::begin(cases), std::end(cases));
}

TEST_F(ItemPrinter, NonCanonicalLengthReportedOnceAfterTheValue) {
    const std::string one = "Error: Length '01' has non-canonical encoding.\n";
    const std::string three = "Error: Length '03' has non-canonical encoding.\n";
    const ItemCase cases[] = {
        {.what = "INTEGER", .item = hex("02 81 01 05"), .dump = "INTEGER\n5\n" + one, .errors = 1},
        {.what = "BOOLEAN",
         .item = hex("01 81 01 FF"),
         .dump = "BOOLEAN\nTRUE\n" + one,
         .errors = 1},
        {.what = "NULL",
         .item = hex("05 81 00"),
         .dump = "NULL\nError: Length '00' has non-canonical encoding.\n",
         .errors = 1},
        {.what = "zero length",
         .item = hex("02 81 00"),
         .dump = "INTEGER\n\nError: Object has zero length.\n"
                 "Error: Length '00' has non-canonical encoding.\n",
         .errors = 2},
        {.what = "primitive SEQUENCE: not reported",
         .item = hex("10 81 00"),
         .dump = "SEQUENCE\n\nError: SEQUENCE has invalid primitive encoding.\n",
         .errors = 1},
        {.what = "short BIT STRING",
         .item = hex("03 81 02 07 80"),
         .dump = "BIT_STRING\n7 unused bits\n\n'1'B (bit 0)\nError: Length '02' has "
                 "non-canonical encoding.\n",
         .errors = 1},
        {.what = "text",
         .item = text_octets("04 81 03", "ABC"),
         .dump = "OCTET_STRING\nABC\n" + three,
         .errors = 1},
        {.what = "encapsulated: before the nested items",
         .item = hex("04 81 03 02 01 05"),
         .dump = "OCTET_STRING\n" + three + "^1 3 2 1 : INTEGER\n5\n",
         .errors = 1},
        {.what = "context-specific",
         .item = hex("80 81 02 41 42"),
         .dump = "[CONTEXT 0]\n41 42\nError: Length '02' has non-canonical encoding.\n",
         .errors = 1},
    };
    run(std::begin(cases), std::end(cases));
}

TEST_F(ItemPrinter, OutlineMode) {
    const ItemCase cases[] = {
        {.what = "universal primitive: empty record text",
         .item = hex("02 01 05"),
         .dump = "\n",
         .outline = 1},
        {.what = "constructed: walked",
         .item = hex("30 03 02 01 05"),
         .dump = "SEQUENCE\n^1 2 2 1 : \n",
         .outline = 1},
        {.what = "context-specific primitive: hex row after the prefix",
         .item = hex("80 01 41"),
         .dump = "41\n\n",
         .outline = 1},
        {.what = "errors still shown",
         .item = hex("02 01 FF"),
         .dump = "\nError: Integer is encoded as a negative value.\n",
         .errors = 1,
         .outline = 1},
        {.what = "hex blocks still shown",
         .item = hex("04 02 01 02"),
         .dump = "\n01 02\n",
         .outline = 1},
        {.what = "text is not", .item = text_octets("04 03", "ABC"), .dump = "\n", .outline = 1},
        {.what = "zero length",
         .item = hex("02 00"),
         .dump = "\nError: Object has zero length.\n",
         .errors = 1,
         .outline = 1},
        {.what = "zero length, application class",
         .item = hex("41 00"),
         .dump = "\nError: Object has zero length.\n",
         .errors = 1,
         .outline = 1},
    };
    run(std::begin(cases), std::end(cases));
}

TEST_F(ItemPrinter, BadLengthFieldLeavesContentUnread) {
    const ItemCase cases[] = {
        {.what = "INTEGER",
         .item = hex("02 84 80 00 00 00"),
         .dump = "INTEGER\n",
         .diagnostics = "\nError: Object has bad length field, tag = 02, length = 80000000, "
                        "value =<02 84 80 00 00 00>.\n"},
        {.what = "context-specific, constructed",
         .item = hex("A4 84 FF FF FF FF"),
         .dump = "[CONTEXT 4]\n",
         .diagnostics = "\nError: Object has bad length field, tag = 04, length = FFFFFFFF, "
                        "value =<A4 84 FF FF FF FF>.\n"},
        {.what = "NULL takes no content anyway",
         .item = hex("05 84 80 00 00 00"),
         .dump = "NULL\n"},
    };
    run(std::begin(cases), std::end(cases));
}

TEST_F(ItemPrinter, InputEndingInsideTheItem) {
    const ItemCase cases[] = {
        {.what = "BOOLEAN",
         .item = hex("01 01"),
         .dump = "BOOLEAN\n\nError: Unexpected EOF, 1 byte missing.\n",
         .errors = 1,
         .truncated = true},
        {.what = "INTEGER",
         .item = hex("02 03 01"),
         .dump = "INTEGER\n\nError: Unexpected EOF, 2 bytes missing.\n",
         .errors = 1,
         .truncated = true},
        {.what = "BIT STRING unused-bits octet",
         .item = hex("03 05"),
         .dump = "BIT_STRING\n\nError: Unexpected EOF, 5 bytes missing.\n",
         .errors = 1,
         .truncated = true},
        {.what = "BIT STRING bits",
         .item = hex("03 05 00 01"),
         .dump = "BIT_STRING\n\nError: Truncated BIT STRING data.\n",
         .errors = 1,
         .truncated = true},
        {.what = "OCTET STRING",
         .item = hex("04 14 00 01 02"),
         .dump = "OCTET_STRING\n00 01 02\nError: Unexpected EOF, 17 bytes missing.\n",
         .errors = 1,
         .truncated = true},
    };
    run(std::begin(cases), std::end(cases));

    // 256 octets announced, 150 present: the block is shortened and the end
    // of input found inside the skipped part.
    restart();
    Bytes item = hex("04 82 01 00");
    item.resize(4 + 150, 0x00);
    quodex::Input &in = feed(item);
    ItemHeader h;
    ASSERT_EQ(read_item_header(in, h), 1);
    print_item(in, h, 0);
    const std::string text = dump();
    const std::string tail =
        "\n[ Another 128 bytes skipped ]\nError: Unexpected EOF, 106 bytes missing.\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(position(), 154);
    EXPECT_EQ(error_count, 1);
}

// Hostile contents: random octets, cut short at random, under every
// setting that changes a value path. With nested decoding off nothing past
// the item may be read.
TEST_F(ItemPrinter, RandomContentsKeepPositionInStep) {
    const int identifiers[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x0A, 0x0C, 0x10,
                               0x13, 0x14, 0x16, 0x17, 0x18, 0x1C, 0x1E, 0x41, 0x80, 0xC3};
    std::mt19937 random(20261213);
    for (int round = 0; round < 3000; ++round) {
        restart();
        const int id = identifiers[random() % std::size(identifiers)];
        const int length = static_cast<int>(random() % 3 == 0 ? random() % 300 : random() % 12);
        Bytes item = {static_cast<std::uint8_t>(id)};
        if (length < 128) {
            item.push_back(static_cast<std::uint8_t>(length));
        } else {
            item.push_back(0x82);
            item.push_back(static_cast<std::uint8_t>(length >> 8));
            item.push_back(static_cast<std::uint8_t>(length & 0xFF));
        }
        const std::size_t header_size = item.size();
        const std::size_t present = random() % 4 == 0 ? random() % (length + 1) : length;
        for (std::size_t i = 0; i < present; ++i) {
            // Mostly printable or small octets, so that text, times and
            // nested items are met as well as binary data.
            const unsigned pick = random() % 4;
            item.push_back(static_cast<std::uint8_t>(pick == 0   ? random() % 256
                                                     : pick == 1 ? 0x30 + random() % 10
                                                     : pick == 2 ? random() % 8
                                                                 : 0x20 + random() % 0x5F));
        }
        const bool whole = present == static_cast<std::size_t>(length);
        if (whole) item.push_back(TRAILER);
        outline_only = random() % 5 == 0;
        decode_encapsulated = random() % 2;
        show_text = random() % 4 == 0;
        print_all_data = random() % 4 == 0;
        reverse_bitstring = random() % 2;
        unseekable_input = random() % 6 == 0;
        if (unseekable_input) decode_encapsulated = 0;

        quodex::Input &in = feed(item);
        ItemHeader h;
        ASSERT_EQ(read_item_header(in, h), 1);
        print_item(in, h, 1);
        SCOPED_TRACE("round " + std::to_string(round));
        if (!decode_encapsulated) {
            ASSERT_LE(position(), static_cast<long>(header_size) + length);
        }
        if (whole && !decode_encapsulated && id != 0x01 && id != 0x05 && id != 0x06 && id != 0x10) {
            ASSERT_EQ(position(), static_cast<long>(header_size) + length);
        }
    }
}

TEST(ItemPrinterTables, UniversalTagNames) {
    EXPECT_STREQ(universal_tag_name(0), "End-of-contents_octets");
    EXPECT_STREQ(universal_tag_name(3), "BIT_STRING");
    EXPECT_STREQ(universal_tag_name(11), "EMBEDDED_PDV");
    EXPECT_STREQ(universal_tag_name(24), "GeneralizedTime");
    EXPECT_STREQ(universal_tag_name(30), "BMPString");
    for (int tag : {13, 14, 15, 29, 31, 49, 2097151, -1})
        EXPECT_STREQ(universal_tag_name(tag), "Unknown_(Reserved)") << tag;
}

TEST(ItemPrinterTables, ZeroLengthRule) {
    const std::string allowed = " 0 4 5 7 9 12 16 17 18 19 20 21 22 25 26 27 28 30 ";
    for (int tag = 0; tag <= 40; ++tag) {
        ItemHeader h;
        h.tag = tag;
        const bool expected = allowed.find(" " + std::to_string(tag) + " ") != std::string::npos;
        EXPECT_EQ(zero_length_allowed(h), expected ? 1 : 0) << "universal " << tag;
        h.id = 0x20;
        EXPECT_EQ(zero_length_allowed(h), expected ? 1 : 0) << "universal constructed " << tag;
        h.id = 0x80;
        EXPECT_EQ(zero_length_allowed(h), 1) << "context " << tag;
        h.id = 0x40;
        EXPECT_EQ(zero_length_allowed(h), 0) << "application " << tag;
        h.id = 0xE0;
        EXPECT_EQ(zero_length_allowed(h), 0) << "private " << tag;
    }
}

}  // namespace
}  // namespace printer_test
