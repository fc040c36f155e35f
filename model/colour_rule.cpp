#include "model/colour_rule.h"

namespace varnel {

bool query_byte_colours(const ItemRecord *selected, std::uint64_t offset, ByteColours &out) {
    if (!selected || !record_contains(*selected, offset)) return false;
    const std::uint32_t begin = static_cast<std::uint32_t>(selected->offset);
    const std::uint32_t header_end = begin + static_cast<std::uint32_t>(selected->header_length);
    if (offset == begin)
        out.background = kColourRed;
    else if (offset < header_end)
        out.background = kColourGreen;
    else
        out.background = kColourYellow;
    out.text = kColourBlack;
    return true;
}

}  // namespace varnel
