// Structure walker and dump output (stub; to be completed).
#include <cstdarg>

#include "engine/state.h"

namespace quodex {

int walk_items(std::FILE *, int, int, int, bool) { return 0; }
void print_nested_content(std::FILE *, int, const ItemHeader &) {}
int probe_input(std::FILE *, const ItemHeader &h) { return h.header_size + h.length; }
void dump_print(int level, const char *format, ...) {
    if (level >= max_display_level || dump_stream == nullptr) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(dump_stream, format, args);
    va_end(args);
}

}  // namespace quodex
