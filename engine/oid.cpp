// Object identifier formatting (stub; to be completed).
#include "engine/state.h"

namespace quodex {

void print_oid_item(std::FILE *, const ItemHeader &, int) {}
int print_oid(char *text, int &text_length, const unsigned char *, int) {
    text[0] = '\0';
    text_length = 0;
    return 0;
}

}  // namespace quodex
