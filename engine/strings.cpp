// Character strings, times and text sniffing (stub; to be completed).
#include "engine/state.h"

namespace quodex {

void print_string(std::FILE *, long, int, int) {}
int sniff_text_kind(std::FILE *, long) { return 0; }

}  // namespace quodex
