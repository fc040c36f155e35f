#include "model/detail_text.h"

#include <gtest/gtest.h>

#include "model/dump_text.h"

namespace varnel {
namespace {

TEST(DetailText, FixedLinesOnlyWithoutContinuationLines) {
    const QString text = detail_text("NULL", ItemRecord{1, 17, 2, 0}, {});
    EXPECT_EQ(text, QStringLiteral(u"类型      :  NULL\r\n"
                                   u"起始位置  :  17\r\n"
                                   u"头长度    :  2\r\n"
                                   u"数据长度  :  0 字节\r\n"));
}

TEST(DetailText, DataHeadingAndLinesAfterOneSpace) {
    const QString text = detail_text("", ItemRecord{0, -5, 4, -1},
                                     {"  02 01\r\n", "\r\n", "no end", "Warning: x.\n"});
    EXPECT_EQ(text, QStringLiteral(u"类型      :  \r\n"
                                   u"起始位置  :  -5\r\n"
                                   u"头长度    :  4\r\n"
                                   u"数据长度  :  -1 字节\r\n"
                                   u"数据      :\r\n"
                                   u"   02 01\r\n"
                                   u" \r\n"
                                   u" no end"
                                   u" Warning: x.\n"));
}

TEST(DetailText, FromTheStore) {
    DumpStore d;
    d.load_text("^0 0 2 3 : UTF8String\r\n'\xc3\xa9t\xe9'\r\n");
    EXPECT_EQ(detail_text(d, 0), QStringLiteral(u"类型      :  UTF8String\r\n"
                                                u"起始位置  :  0\r\n"
                                                u"头长度    :  2\r\n"
                                                u"数据长度  :  3 字节\r\n"
                                                u"数据      :\r\n"
                                                u" 'été'\r\n"));
}

TEST(DumpText, Utf8WithLatin1ForStrayBytes) {
    struct Case {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"plain", u"plain"},
        {"\xe4\xb8\xad\xe6\x96\x87", u"中文"},
        {"\xf0\x9f\x98\x80", u"\U0001F600"},
        {"caf\xe9", u"caf\u00e9"},                          // Latin-1 byte
        {"\xe4\xb8", u"\u00e4\u00b8"},                      // cut-off sequence
        {"\xc0\xaf", u"\u00c0\u00af"},                      // overlong
        {"\xed\xa0\x80", u"\u00ed\u00a0\u0080"},            // surrogate
        {"\xf4\x90\x80\x80", u"\u00f4\u0090\u0080\u0080"},  // above U+10FFFF
        {"\xe9\xc3\xa9", u"\u00e9\u00e9"},                  // stray byte, then a valid one
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dump_text_to_qstring(c.bytes), QString::fromStdU16String(c.text)) << c.bytes;
}

}  // namespace
}  // namespace varnel
