// Colours of the selected item's bytes in the hex view.
#pragma once

#include <cstdint>

#include "model/dump_store.h"

namespace varnel {

// Colours as 0x00BBGGRR.
struct ByteColours {
    std::uint32_t background = 0;
    std::uint32_t text = 0;
};

inline constexpr std::uint32_t kColourRed = 0x0000FF;
inline constexpr std::uint32_t kColourGreen = 0x00FF00;
inline constexpr std::uint32_t kColourYellow = 0x00FFFF;
inline constexpr std::uint32_t kColourBlack = 0x000000;

// First header byte red, the rest of the header green, the content yellow,
// text black. False (colours untouched) with no selection or outside it.
bool query_byte_colours(const ItemRecord *selected, std::uint64_t offset, ByteColours &out);

}  // namespace varnel
