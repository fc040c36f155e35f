// The default OID configuration, built into the programs from
// oidconfig/Varnel.cfg (the build turns that file into a C++ source, so a
// program finds the default even where no file of it is installed).
#pragma once

#include <string_view>

namespace quodex {

// The bytes of oidconfig/Varnel.cfg as they were at build time.
std::string_view default_config_text();

}  // namespace quodex
