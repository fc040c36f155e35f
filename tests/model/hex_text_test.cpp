// The byte texts shared by the hex widget and the item tools: offsets and
// byte sequences typed by the user, the clipboard forms, the byte search.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

#include "model/hex_text.h"

namespace {

std::vector<std::byte> bytes(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int v : values) out.push_back(static_cast<std::byte>(v));
    return out;
}

TEST(HexText, ParseOffset) {
    struct Case {
        const char *text;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {"0", 0},
        {"1234", 1234},
        {"  42 ", 42},
        {"0x1A", 0x1A},
        {"0XffFF", 0xFFFF},
        {"18446744073709551615", UINT64_MAX},
        {"0xFFFFFFFFFFFFFFFF", UINT64_MAX},
        {"18446744073709551616", std::nullopt},  // one past the largest
        {"0x10000000000000000", std::nullopt},   // 17 hex digits
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"12ab", std::nullopt},  // hex digits without 0x
        {"-1", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(hex::parseOffset(c.text), c.value) << c.text;
}

TEST(HexText, ParseHexSequence) {
    EXPECT_EQ(hex::parseHexSequence("3082"), bytes({0x30, 0x82}));
    EXPECT_EQ(hex::parseHexSequence(" 30 82\t0a "), bytes({0x30, 0x82, 0x0A}));
    for (const char *bad : {"", "   ", "308", "30 8 2", "3g", "0x30"})
        EXPECT_FALSE(hex::parseHexSequence(bad).has_value()) << bad;
}

TEST(HexText, ClipboardFormats) {
    auto b = bytes({0x30, 0x0A, 0x41, 0x7E, 0x7F, 0xFF, 0x20});
    EXPECT_EQ(hex::formatHex(b), "30 0A 41 7E 7F FF 20");
    EXPECT_EQ(hex::formatText(b), "0.A~.. ");
    EXPECT_EQ(hex::formatHex({}), "");
    // Lines of a given number of pairs, as the item tools copy them.
    EXPECT_EQ(hex::formatHex(b, 3), "30 0A 41\n7E 7F FF\n20");
    EXPECT_EQ(hex::formatHex(bytes({0x01, 0x02}), 2), "01 02");
}

TEST(HexText, FindSequence) {
    auto data = bytes({0x30, 0x82, 0x30, 0x30, 0x82, 0x01});
    auto needle = bytes({0x30, 0x82});
    struct Case {
        std::uint64_t from;
        std::optional<std::uint64_t> found;
    } cases[] = {
        {0, 0},
        {1, 3},             // overlapping start "30 30 82"
        {3, 3},             // a hit right at from
        {4, std::nullopt},  // rest shorter than a hit
        {6, std::nullopt},  // at the end
        {99, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hex::findSequence(data, needle, c.from), c.found) << c.from;
    EXPECT_FALSE(hex::findSequence(data, {}, 0).has_value());
    auto longer = bytes({0x30, 0x82, 0x30, 0x30, 0x82, 0x01, 0x00});
    EXPECT_FALSE(hex::findSequence(data, longer, 0).has_value());
}

}  // namespace
