// OID configuration: reader, table, lookup and search.
//
// The configuration is a text file of entries ("OID = ", "Description = ",
// "Comment = ", "Warning" lines). read_config appends its entries to the
// process-wide list oid_table, in reading order; find_oid_entry returns the
// first entry of that list whose encoding matches. Lookups go through a hash
// index that read_config fills as entries are read, so a lookup does not walk
// the list. Entries linked into oid_table by other code are indexed on the
// next lookup; release the table with free_oid_table.
//
// Every message goes to standard output. The reader keeps no count of its
// own: read_config tells its caller how many errors to add to the caller's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quodex {

// Room for one identifier's encoding in an entry.
constexpr int OID_ENCODING_SIZE = 40;

struct OidEntry {
    OidEntry *next = nullptr;
    unsigned char encoding[OID_ENCODING_SIZE] = {};  // 0x06, length octet, content octets
    std::int32_t encoding_length = 0;                // octets used, tag and length included
    char *comment = nullptr;                         // owned (malloc), or null
    char *description = nullptr;                     // owned (malloc), or null
    int warning = 0;
};

enum ConfigMode : int { config_explicit = 0, config_default = 1 };

// Longest configuration line, counted after its leading blanks.
constexpr int CONFIG_LINE_MAX = 511;
// Longest candidate path built by the search.
constexpr int CONFIG_PATH_MAX = 259;
// The name of the configuration file.
inline constexpr const char CONFIG_FILE_NAME[] = "Varnel.cfg";

extern OidEntry *oid_table;
extern std::int32_t config_line_number;

// Directories tried by find_config_file, in order; "$NAME" is expanded by
// build_config_path.
extern const char *const config_search_directories[];
extern const int config_search_directory_count;

// One line as read_config_line leaves it.
struct ConfigLine {
    char text[CONFIG_LINE_MAX + 1] = {};  // terminated; leading and trailing blanks removed
    int length = 0;
    bool at_end = false;  // the file ended before a line end: the line is not to be used
};

// What one read_config call found.
struct ConfigOutcome {
    bool go_on = true;  // false: the run must stop
    int errors = 0;     // errors for the caller to count (explicit file that cannot be opened)
};

// Reads one file into oid_table, writing any message to standard output.
ConfigOutcome read_config(const char *path, int mode);

// Reads one line. Returns 1, or 0 after a message (bad character, too long)
// or a read error.
int read_config_line(std::FILE *file, ConfigLine &line);

// Encodes the blank-separated arcs of `text` into entry.encoding. Returns 1,
// or 0 after a message naming config_line_number.
int encode_oid_text(OidEntry &entry, const char *text);

// Stores the old-style form, two-digit hex octets of the whole encoding
// separated by single blanks ("06 03 55 04 03"). Returns 1, or 0 after a message.
int decode_oid_hex(OidEntry &entry, const char *text);

// The candidate path for one search directory: the directory, then
// CONFIG_FILE_NAME, with "$NAME" replaced by the environment variable's value
// (nothing when unset). Empty when the candidate cannot be represented within
// CONFIG_PATH_MAX characters.
std::string build_config_path(const char *directory);

// The path to read as the default configuration for a program named
// `program_name` (argument [0]; may be empty).
std::string find_config_file(const char *program_name);

// The first described entry of oid_table whose content octets equal
// content[0 .. length-1], or null.
const OidEntry *find_oid_entry(const unsigned char *content, int length);

// Releases every entry; oid_table is empty afterwards.
void free_oid_table();

}  // namespace quodex
