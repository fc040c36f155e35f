// OID configuration reader (to be completed).
#include "oidconfig/oidconfig.h"

namespace quodex {

OidEntry *oid_table = nullptr;
std::int32_t config_line_number = 0;

int read_config(const char *, int) { return 1; }
std::string find_config_file(const char *) { return {}; }
const OidEntry *find_oid_entry(const unsigned char *, int) { return nullptr; }
void free_oid_table() {}

}  // namespace quodex
