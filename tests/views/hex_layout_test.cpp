// Row geometry and scroll mapping of the hex widget.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "views/hex_layout.h"

namespace {

using hex::ColumnHit;
using hex::Pane;
using hex::RowLayout;
using hex::ScrollMap;

TEST(HexRowLayout, OffsetDigitsGrowWithTheLastOffset) {
    struct Case {
        std::uint64_t size;
        int digits;
    } cases[] = {
        {0, 8},
        {1, 8},
        {0x100000000ull, 8},   // last offset FFFFFFFF still fits
        {0x100000001ull, 10},  // 9 digits, rounded up to an even count
        {0x10000000000ull, 10},
        {UINT64_MAX, 16},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RowLayout::digitsFor(c.size), c.digits) << "size " << c.size;
}

// Every cell hits its own byte, the blank after a hex cell belongs to it, and
// the panes do not overlap.
TEST(HexRowLayout, EveryCellHitsItsByte) {
    for (std::uint64_t size : {16ull, 0x200000000ull}) {
        RowLayout l(size);
        EXPECT_EQ(l.hit(0).pane, Pane::Offset);
        EXPECT_EQ(l.hit(l.offsetDigits() - 1).pane, Pane::Offset);
        for (int b = 0; b < hex::kBytesPerRow; ++b) {
            SCOPED_TRACE(b);
            ColumnHit first = l.hit(l.hexColumn(b));
            EXPECT_TRUE(first.pane == Pane::Hex && first.byte == b && first.nibble == 0 &&
                        first.exact);
            ColumnHit second = l.hit(l.hexColumn(b) + 1);
            EXPECT_TRUE(second.pane == Pane::Hex && second.byte == b && second.nibble == 1);
            ColumnHit blank = l.hit(l.hexColumn(b) + 2);
            EXPECT_TRUE(blank.pane == Pane::Hex && blank.byte == b && blank.exact);
            ColumnHit text = l.hit(l.textColumn(b));
            EXPECT_TRUE(text.pane == Pane::Text && text.byte == b && text.exact);
            if (b > 0) {
                EXPECT_GE(l.hexColumn(b), l.hexColumn(b - 1) + 3);
            }
        }
        EXPECT_GT(l.textStart(), l.hexEnd());
        EXPECT_GT(l.totalColumns(), l.textColumn(15));
    }
}

TEST(HexRowLayout, ColumnsOutsideThePanesClampForDragging) {
    RowLayout l;
    struct Case {
        int column;
        Pane pane;
        int byte;
    } cases[] = {
        {-5, Pane::Hex, 0},                       // left of everything
        {l.offsetDigits(), Pane::Hex, 0},         // blank after the offsets
        {l.textStart() - 1, Pane::Text, 0},       // blank before the characters
        {l.totalColumns() + 40, Pane::Text, 15},  // right of everything
    };
    for (const Case &c : cases) {
        ColumnHit h = l.hit(c.column);
        EXPECT_EQ(h.pane, c.pane) << c.column;
        EXPECT_EQ(h.byte, c.byte) << c.column;
        EXPECT_FALSE(h.exact) << c.column;
    }
}

// The ends map onto each other exactly; in between a bar value stands for at
// most rowsPerUnit rows; the bar range fits an int.
TEST(HexScrollMap, RowsFitA32BitBar) {
    const std::uint64_t maxTops[] = {0ull,
                                     1ull,
                                     100ull,
                                     ScrollMap::kBarLimit,
                                     ScrollMap::kBarLimit + 1,
                                     std::uint64_t{1} << 40,
                                     (std::uint64_t{1} << 60) - 3};
    for (std::uint64_t maxTop : maxTops) {
        SCOPED_TRACE(maxTop);
        ScrollMap m(maxTop);
        EXPECT_LE(m.barMaximum(), INT_MAX);
        EXPECT_EQ(m.rowsPerUnit() == 1, maxTop <= ScrollMap::kBarLimit);
        EXPECT_EQ(m.toBar(0), 0);
        EXPECT_EQ(m.toBar(maxTop), m.barMaximum());
        EXPECT_EQ(m.fromBar(m.barMaximum()), maxTop);
        EXPECT_EQ(m.fromBar(0), 0u);
        int previous = 0;
        for (std::uint64_t top : {maxTop / 3, maxTop / 2, maxTop - maxTop / 7}) {
            int v = m.toBar(top);
            EXPECT_GE(v, previous);
            previous = v;
            std::uint64_t back = m.fromBar(v);
            EXPECT_LE(back, top);
            EXPECT_LT(top - back, m.rowsPerUnit());
        }
    }
}

}  // namespace
