// Integer, hex block and bit string formatting (stub; to be completed).
#include "engine/state.h"

namespace quodex {

void print_integer(std::FILE *, int, int) {}
void dump_hex_block(std::FILE *, long, int, int) {}
void print_bit_string(std::FILE *, int, int, int) {}

}  // namespace quodex
