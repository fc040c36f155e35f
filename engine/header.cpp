// Item header reader (stub; to be completed).
#include "engine/state.h"

namespace quodex {

int read_item_header(std::FILE *, ItemHeader &h) {
    h = ItemHeader{};
    return 0;
}
void report_noncanonical_length(const ItemHeader &) {}
void report_eof(int, long) {}

}  // namespace quodex
