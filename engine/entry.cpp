// Engine entry and options (to be completed).
#include <cstdio>

#include "engine/engine.h"
#include "engine/state.h"

namespace quodex {

void print_usage() { std::puts("Quodex - ASN.1 object dump/syntax check program."); }

long engine_main(int, const char *const *) { return error_count; }

}  // namespace quodex
