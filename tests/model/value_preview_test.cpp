#include "model/value_preview.h"

#include <gtest/gtest.h>

#include <string>

namespace varnel {
namespace {

// The preview of the only item of a one-item dump.
QString preview(const std::string &lines, int max_chars = kPreviewMaxChars) {
    DumpStore d;
    d.load_text("^0 0 2 1 : X\n" + lines);
    return value_preview(d, 0, max_chars);
}

TEST(ValuePreview, FirstValueLineTrimmedAndMarkedWhenItGoesOn) {
    struct Case {
        std::string lines;
        QString expected;
    };
    const Case cases[] = {
        {"65537\r\n", u"65537"_qs},
        {"2026-12-13 00:55:12 GMT\n", u"2026-12-13 00:55:12 GMT"_qs},
        // An OID's note in parentheses is not more of its value.
        {"commonName (2 5 4 3)\n(X.520 attribute type)\n", u"commonName (2 5 4 3)"_qs},
        // Blank lines and diagnostics come before the value.
        {"\r\n  \n"
         "Error: Object has zero length.\n"
         " Warning: x.\n"
         "  Varnel Sample \r\n",
         u"Varnel Sample"_qs},
        // A value line followed by a diagnostic or a blank line is whole.
        {"5\nError: Integer '00 05 ...' has non-DER encoding.\n", u"5"_qs},
        {"7 unused bits\n\n'1'B (bit 0)\n", u"7 unused bits"_qs},
        // The next row of a hex block or of a long string goes on.
        {"54 5B 22 DD\n65 3B 01 31\n", u"54 5B 22 DD…"_qs},
        {"AAAA\nAA\n", u"AAAA…"_qs},
        // Nothing but diagnostics and blanks: no value.
        {"\nError: Object has zero length.\n", QString()},
        {"", QString()},
        // UTF-8 decoded, control characters shown as blanks.
        {"h\xc3\xa9llo\tw\x01x\n", u"héllo w x"_qs},
    };
    for (const Case &c : cases) EXPECT_EQ(preview(c.lines), c.expected) << c.lines;
}

TEST(ValuePreview, CutToTheLimitWithTheEllipsisInside) {
    struct Case {
        std::string lines;
        int max;
        QString expected;
    };
    const Case cases[] = {
        {"abcdef\n", 6, u"abcdef"_qs},        // fits exactly
        {"abcdefg\n", 6, u"abcde…"_qs},       // one too long
        {"abc defg\n", 5, u"abc…"_qs},        // no blank before the ellipsis
        {"abcdef\nmore\n", 6, u"abcde…"_qs},  // fits, but the ellipsis needs room
        {"abcde\nmore\n", 6, u"abcde…"_qs},
        {"abcdef\n", 0, u"…"_qs},  // a limit below 1 counts as 1
        // U+1F600 is a surrogate pair: it is dropped whole, not split.
        {"ab\xf0\x9f\x98\x80xyz\n", 4, u"ab…"_qs},
        {"ab\xf0\x9f\x98\x80xyz\n", 5, u"ab\U0001F600…"_qs},
    };
    for (const Case &c : cases) {
        const QString p = preview(c.lines, c.max);
        EXPECT_EQ(p, c.expected) << c.lines << " max " << c.max;
        EXPECT_LE(p.size(), std::max(c.max, 1));
    }
}

TEST(ValuePreview, ConstructedItemsHaveNone) {
    DumpStore d;
    d.load_text("^0 0 2 5 : SEQUENCE\n^1 2 2 3 : OCTET_STRING\n^2 4 2 1 : INTEGER\n5\n");
    EXPECT_EQ(value_preview(d, 0), QString());
    EXPECT_EQ(value_preview(d, 1), QString());
    EXPECT_EQ(value_preview(d, 2), u"5"_qs);
}

TEST(ValuePreview, OffsetAsTheUnsignedNumberRangeTestsUse) {
    EXPECT_EQ(offset_text(ItemRecord{0, 1234, 2, 0}), u"1234"_qs);
    EXPECT_EQ(offset_text(ItemRecord{0, 1234, 2, 0}, true), u"0x4D2"_qs);
    EXPECT_EQ(offset_text(ItemRecord{0, -1, 2, 0}), u"4294967295"_qs);
    EXPECT_EQ(offset_text(ItemRecord{0, -1, 2, 0}, true), u"0xFFFFFFFF"_qs);
}

}  // namespace
}  // namespace varnel
