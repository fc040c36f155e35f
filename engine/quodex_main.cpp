// quodex: the dump engine as a console program.
#include "engine/engine.h"

int main(int argc, char **argv) {
    long errors = quodex::engine_main(argc, argv);
    // An exit status is taken modulo 256 on POSIX: cap it so that 256 errors
    // never read as success.
    if (errors > 255) return 255;
    return errors < 0 ? 255 : static_cast<int>(errors);
}
