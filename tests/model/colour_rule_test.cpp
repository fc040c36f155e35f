#include "model/colour_rule.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

// Colour of each offset in [from, to): 'R', 'G', 'Y', or '.' for none.
std::string paint(const ItemRecord *item, std::uint64_t from, std::uint64_t to) {
    std::string out;
    for (std::uint64_t o = from; o < to; ++o) {
        ByteColours c{0xABCDEF, 0xABCDEF};
        if (!query_byte_colours(item, o, c)) {
            EXPECT_EQ(c.background, 0xABCDEFu);  // untouched
            out += '.';
            continue;
        }
        EXPECT_EQ(c.text, kColourBlack);
        out += c.background == kColourRed      ? 'R'
               : c.background == kColourGreen  ? 'G'
               : c.background == kColourYellow ? 'Y'
                                               : '?';
    }
    return out;
}

TEST(ColourRule, HeaderAndContentOfTheSelectedItem) {
    struct Case {
        const char *name;
        ItemRecord item;
        std::string colours;  // offsets 0 to 11
    } cases[] = {
        {"SEQUENCE, 4-byte header", {0, 2, 4, 3}, "..RGGGYYY..."},
        {"NULL", {1, 5, 2, 0}, ".....RG....."},
        {"one-byte header", {0, 0, 1, 2}, "RYY........."},
        {"negative length: empty", {0, 3, 2, -2}, "............"},
    };
    for (const Case &c : cases) EXPECT_EQ(paint(&c.item, 0, 12), c.colours) << c.name;
    EXPECT_EQ(paint(nullptr, 0, 4), "....");
}

TEST(ColourRule, ComparesUnsigned32BitRanges) {
    // Offset 0xFFFFFFFE: the end wraps to 2, so the range holds nothing.
    const ItemRecord wrapping{0, -2, 2, 2};
    EXPECT_EQ(paint(&wrapping, 0xFFFFFFFCu, 0x100000004u), "........");
    // Offsets above 32 bits never alias into a range.
    const ItemRecord low{0, 0, 2, 2};
    EXPECT_EQ(paint(&low, 0x100000000u, 0x100000004u), "....");
    const ItemRecord high{0, -4, 2, 1};  // 0xFFFFFFFC .. 0xFFFFFFFF
    EXPECT_EQ(paint(&high, 0xFFFFFFFBu, 0x100000000u), ".RGY.");
}

}  // namespace
}  // namespace varnel
