// Item printer (stub; to be completed).
#include "engine/state.h"

namespace quodex {

const char *universal_tag_name(int) { return "Unknown_(Reserved)"; }
int zero_length_allowed(const ItemHeader &) { return 1; }

void print_item(std::FILE *input, const ItemHeader &h, int level) {
    dump_print(level, "%s\n", universal_tag_name(h.tag));
    if (h.id & 0x20) {
        print_nested_content(input, level, h);
        return;
    }
    for (long i = 0; i < h.length; ++i) {
        if (std::fgetc(input) == EOF) break;
        ++input_position;
    }
}

}  // namespace quodex
