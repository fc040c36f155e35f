# Writes a C++ source that holds a file's bytes (one long line of 0xNN values)
# behind default_config_text().
#   cmake -DINPUT=<Varnel.cfg> -DOUTPUT=<source.cpp> -P embed_default_config.cmake
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from oidconfig/Varnel.cfg; not to be edited.
#include \"oidconfig/default_config.h\"

namespace quodex {

namespace {

// The file's bytes and a terminating zero (never empty, not counted).
const unsigned char kDefaultConfig[] = {
    ${bytes}0x00};

}  // namespace

std::string_view default_config_text() {
    return {reinterpret_cast<const char *>(kDefaultConfig), sizeof kDefaultConfig - 1};
}

}  // namespace quodex
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
