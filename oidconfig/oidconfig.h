// OID configuration: reader, table, lookup and search.
#pragma once

#include <cstdint>
#include <string>

namespace quodex {

struct OidEntry {
    OidEntry *next = nullptr;
    unsigned char encoding[40] = {};  // 0x06, length octet, content octets
    std::int32_t encoding_length = 0;   // octets used, tag and length included
    char *comment = nullptr;            // owned, or null
    char *description = nullptr;        // owned, or null
    int warning = 0;
};

enum ConfigMode : int { config_explicit = 0, config_default = 1 };

extern OidEntry *oid_table;
extern std::int32_t config_line_number;

int read_config(const char *path, int mode);
std::string find_config_file(const char *program_name);
const OidEntry *find_oid_entry(const unsigned char *content, int length);
void free_oid_table();

}  // namespace quodex
