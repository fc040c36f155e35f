// OID configuration reader, table, index, lookup and search.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "oidconfig/oidconfig.h"

namespace quodex {

OidEntry *oid_table = nullptr;
std::int32_t config_line_number = 0;

#ifdef _WIN32
const char *const config_search_directories[] = {
    "c:\\windows\\",
    "c:\\winnt\\",
    "c:\\program files\\bin\\",
    "c:\\program files (x86)\\bin\\",
    "c:\\program files\\utilities\\",
    "c:\\program files (x86)\\utilities\\",
    "$QUODEX_PATH/",
};
#else
const char *const config_search_directories[] = {
    "$XDG_CONFIG_HOME/varnel/", "$HOME/.config/varnel/", "/usr/local/share/varnel/",
    "/usr/share/varnel/",       "/etc/varnel/",          "$QUODEX_PATH/",
};
#endif
const int config_search_directory_count =
    static_cast<int>(sizeof config_search_directories / sizeof config_search_directories[0]);

namespace {

constexpr int CTRL_Z = 0x1A;

// ---- index ------------------------------------------------------------------
// Open-addressing hash of content octets to the first entry of oid_table
// holding them. It follows the list: `head` is the list it was built for and
// `last` the last entry it has seen, so entries appended behind `last` are
// picked up by sync().
class OidIndex {
  public:
    void clear() {
        slots_.assign(slots_.empty() ? 0 : slots_.size(), nullptr);
        used_ = 0;
        head_ = nullptr;
        last_ = nullptr;
    }

    // Brings the index up to date with oid_table.
    void sync() {
        if (oid_table == nullptr) {
            if (head_ != nullptr) clear();
            return;
        }
        if (head_ != oid_table) {
            clear();
            head_ = oid_table;
        }
        OidEntry *e = last_ == nullptr ? oid_table : last_->next;
        for (; e != nullptr; e = e->next) {
            add(e);
            last_ = e;
        }
    }

    OidEntry *find(const unsigned char *content, int length) const {
        if (slots_.empty()) return nullptr;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(content, length) & mask;; i = (i + 1) & mask) {
            OidEntry *e = slots_[i];
            if (e == nullptr) return nullptr;
            if (same_content(e, content, length)) return e;
        }
    }

    static bool same_content(const OidEntry *e, const unsigned char *content, int length) {
        return e->encoding_length - 2 == length &&
               std::memcmp(e->encoding + 2, content, static_cast<std::size_t>(length)) == 0;
    }

  private:
    static std::size_t hash(const unsigned char *p, int n) {
        std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
        for (int i = 0; i < n; i++) h = (h ^ p[i]) * 0x100000001b3ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }

    // Keeps the earlier entry when the content is already present.
    void add(OidEntry *e) {
        const int length = e->encoding_length - 2;
        if (length < 1 || length > 37) return;  // nothing a lookup can ask for
        if ((used_ + 1) * 2 > slots_.size()) grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(e->encoding + 2, length) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == nullptr) {
                slots_[i] = e;
                used_++;
                return;
            }
            if (same_content(slots_[i], e->encoding + 2, length)) return;
        }
    }

    void grow() {
        std::vector<OidEntry *> old(slots_.empty() ? 1024 : slots_.size() * 2, nullptr);
        old.swap(slots_);
        used_ = 0;
        for (OidEntry *e : old) {
            if (e == nullptr) continue;
            const std::size_t mask = slots_.size() - 1;
            std::size_t i = hash(e->encoding + 2, e->encoding_length - 2) & mask;
            while (slots_[i] != nullptr) i = (i + 1) & mask;
            slots_[i] = e;
            used_++;
        }
    }

    std::vector<OidEntry *> slots_;
    std::size_t used_ = 0;
    const OidEntry *head_ = nullptr;
    OidEntry *last_ = nullptr;
};

OidIndex &oid_index() {
    static OidIndex index;
    return index;
}

// ---- small helpers ------------------------------------------------------------

bool starts_with(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

int hex_digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void out_of_memory() {
    std::fputs("Out of memory.\n", stdout);
}

char *copy_text(const char *text) {
    const std::size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    if (copy != nullptr) std::memcpy(copy, text, n);
    return copy;
}

OidEntry *last_entry() {
    OidEntry *e = oid_table;
    while (e != nullptr && e->next != nullptr) e = e->next;
    return e;
}

// Opens a file for reading and makes sure it yields data or a clean end (a
// directory opens on some systems but fails on the first read).
std::FILE *open_readable(const char *path) {
    std::FILE *f = std::fopen(path, "rb");
    if (f == nullptr) return nullptr;
    const int c = std::getc(f);
    if (c == EOF ? std::ferror(f) != 0 : std::ungetc(c, f) == EOF) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

void write_default_not_found() {
    std::printf(
        "Cannot open config file '%s', which should be in the same\n"
        "directory as the quodex program, a standard system directory, or\n"
        "in a location pointed to by the QUODEX_PATH environment variable.\n"
        "Operation will continue without the ability to display Object \n"
        "Identifier information.\n"
        "\n"
        "If the config file is located elsewhere, you can set the environment\n"
        "variable QUODEX_PATH to the path to the file.\n",
        CONFIG_FILE_NAME);
}

// Appends `value` in base 128, most significant group first, the top bit set
// on every octet but the last (X.690 8.19.2).
int put_base128(unsigned char *out, std::uint32_t value) {
    int n = 1;
    for (std::uint32_t v = value >> 7; v != 0; v >>= 7) n++;
    for (int i = n - 1; i >= 0; i--) {
        out[n - 1 - i] =
            static_cast<unsigned char>(((value >> (7 * i)) & 0x7F) | (i > 0 ? 0x80 : 0));
    }
    return n;
}

// Interprets one non-empty line. `current` is the entry that attribute lines
// belong to; `placeholder` stands for it while the table is empty.
enum class LineResult { ok, fail };

LineResult interpret_line(const char *line, OidEntry *&current, const OidEntry *placeholder,
                          bool &used_hex) {
    if (starts_with(line, "OID = ")) {
        if (current->description == nullptr) {
            std::printf("OID ending on config file line %d has no description attribute.\n",
                        config_line_number - 1);
            return LineResult::fail;
        }
        OidEntry *entry = new (std::nothrow) OidEntry;
        if (entry == nullptr) {
            out_of_memory();
            return LineResult::fail;
        }
        if (current == placeholder) {
            OidEntry *tail = last_entry();
            (tail == nullptr ? oid_table : tail->next) = entry;
        } else {
            current->next = entry;
        }
        current = entry;
        const char *text = line + 6;
        int ok;
        if (text[0] == '0' && text[1] == '6') {
            used_hex = true;
            ok = decode_oid_hex(*entry, text);
        } else {
            ok = encode_oid_text(*entry, text);
        }
        if (!ok) return LineResult::fail;
        oid_index().sync();
        return LineResult::ok;
    }
    struct TextAttribute {
        const char *prefix;
        const char *duplicate;
        char *OidEntry::*field;
    };
    static const TextAttribute text_attributes[] = {
        {"Description = ", "Duplicate OID description in config file line %d.\n",
         &OidEntry::description},
        {"Comment = ", "Duplicate OID comment in config file line %d.\n", &OidEntry::comment},
    };
    for (const TextAttribute &a : text_attributes) {
        if (!starts_with(line, a.prefix)) continue;
        if (current == placeholder || current->*a.field != nullptr) {
            std::printf(a.duplicate, config_line_number);
            return LineResult::fail;
        }
        current->*a.field = copy_text(line + std::strlen(a.prefix));
        if (current->*a.field == nullptr) {
            out_of_memory();
            return LineResult::fail;
        }
        return LineResult::ok;
    }
    if (starts_with(line, "Warning")) {
        if (current == placeholder || current->warning == 1) {
            std::printf("Duplicate OID warning in config file line %d.\n", config_line_number);
            return LineResult::fail;
        }
        current->warning = 1;
        return LineResult::ok;
    }
    std::printf("Unrecognised attribute '%s', line %d.\n", line, config_line_number);
    return LineResult::fail;
}

}  // namespace

// ---- reading ------------------------------------------------------------------

int read_config_line(std::FILE *file, ConfigLine &line) {
    line.length = 0;
    line.text[0] = '\0';
    line.at_end = false;
    int c;
    do {
        c = std::getc(file);
    } while (c == ' ' || c == '\t');

    bool ended_by_ctrl_z = false;
    for (;; c = std::getc(file)) {
        if (c == '\r') {
            const int after = std::getc(file);
            if (after != '\n' && after != EOF) std::ungetc(after, file);
            break;
        }
        if (c == '\n') break;
        if (c == EOF) {
            line.at_end = true;
            break;
        }
        if (c == CTRL_Z) {
            ended_by_ctrl_z = true;
            break;
        }
        if (c < 0x20 || c > 0x7E) {
            std::printf("Bad character '%c' in config file line %d.\n", c, config_line_number);
            return 0;
        }
        if (c == '#' && line.length == 0) {
            // Comment line: dropped unchecked up to its line end.
            do {
                c = std::getc(file);
            } while (c != '\r' && c != '\n' && c != CTRL_Z && c != EOF);
            if (c == '\r') {
                const int after = std::getc(file);
                if (after != '\n' && after != EOF) std::ungetc(after, file);
            }
            line.at_end = c == EOF;
            ended_by_ctrl_z = c == CTRL_Z;
            break;
        }
        if (line.length >= CONFIG_LINE_MAX) {
            std::printf("Config file line %d too long.\n", config_line_number);
            return 0;
        }
        line.text[line.length++] = static_cast<char>(c);
    }
    while (line.length > 0 &&
           (line.text[line.length - 1] == ' ' || line.text[line.length - 1] == '\t')) {
        line.length--;
    }
    line.text[line.length] = '\0';

    // Ctrl-Z on an otherwise empty line ends the file.
    if (ended_by_ctrl_z && line.length == 0) {
        while (std::getc(file) != EOF) {
        }
    }
    return std::ferror(file) ? 0 : 1;
}

int encode_oid_text(OidEntry &entry, const char *text) {
    unsigned char work[OID_ENCODING_SIZE] = {0x06};
    int position = 3;
    long first = 0;
    const char *p = text;
    for (int arc = 0;; arc++) {
        if (position >= 36) {
            std::printf("Excessively long OID in config file line %d.\n", config_line_number);
            return 0;
        }
        // An arc: at most eight decimal digits; a minus sign makes it negative.
        const bool negative = *p == '-';
        const char *digits = negative ? p + 1 : p;
        int n = 0;
        long value = 0;
        for (; is_digit(digits[n]); n++) {
            if (n < 9) value = value * 10 + (digits[n] - '0');
        }
        if (n == 0 && (*p == '+' || *p == ' ')) {
            std::printf("Invalid OID string in config file line %d.\n", config_line_number);
            return 0;
        }
        if (n == 0 || n > 8 || (negative && value != 0)) {
            std::printf("Invalid value in config file line %d.\n", config_line_number);
            return 0;
        }
        if (negative) {  // "-0": the sign is not part of an arc
            std::printf("Invalid OID string in config file line %d.\n", config_line_number);
            return 0;
        }
        if (arc == 0) {
            first = value;
        } else if (arc == 1) {
            // X.690 8.19.4: the first two arcs share one subidentifier.
            if (first > 2 || (first < 2 && value > 39) || (first == 2 && value > 175)) {
                std::printf("Invalid value in config file line %d.\n", config_line_number);
                return 0;
            }
            work[2] = static_cast<unsigned char>(first * 40 + value);
        } else {
            position += put_base128(work + position, static_cast<std::uint32_t>(value));
        }
        p = digits + n;
        if (*p == '\0') break;
        if (*p != ' ') {
            std::printf("Invalid OID string in config file line %d.\n", config_line_number);
            return 0;
        }
        p++;
        if (*p == '\0') break;
    }
    work[1] = static_cast<unsigned char>(position - 2);
    std::memcpy(entry.encoding, work, static_cast<std::size_t>(position));
    entry.encoding_length = position;
    return 1;
}

int decode_oid_hex(OidEntry &entry, const char *text) {
    int count = 0;
    const char *p = text;
    while (count < 39) {
        int digits = 0;
        int value = 0;
        while (digits < 4 && hex_digit(p[digits]) >= 0) value = value * 16 + hex_digit(p[digits++]);
        if (digits == 0 || value > 255) {
            std::printf("Invalid hex value in config file line %d.\n", config_line_number);
            return 0;
        }
        entry.encoding[count++] = static_cast<unsigned char>(value);
        // Every octet is two digits followed by a single blank or the end.
        const char after = p[digits];
        if (digits != 2 || (after != '\0' && after != ' ')) {
            std::printf("Invalid hex string in config file line %d.\n", config_line_number);
            return 0;
        }
        if (after == '\0') break;
        p += 3;
        if (*p == '\0') break;
    }
    if (count < OID_ENCODING_SIZE) entry.encoding[count] = 0;
    entry.encoding_length = count;
    if (count == 39) {
        std::printf("OID value in config file line %d too long.\n", config_line_number);
        return 0;
    }
    return 1;
}

ConfigOutcome read_config(const char *path, int mode) {
    std::FILE *file = open_readable(path);
    if (file == nullptr) {
        if (mode == config_explicit) {
            std::printf("Cannot open config file '%s'.\n", path);
            return {false, 1};
        }
        write_default_not_found();
        return {};
    }

    // While the table is empty, attribute lines meet a placeholder that
    // already holds every attribute, so they are reported as duplicates.
    OidEntry placeholder;
    OidEntry *current = last_entry();
    if (current == nullptr) current = &placeholder;
    static char present[] = "";
    placeholder.description = placeholder.comment = present;

    bool used_hex = false;
    bool go_on = true;
    ConfigLine line;
    for (config_line_number = 1;; config_line_number++) {
        if (!read_config_line(file, line)) {
            go_on = false;
            break;
        }
        if (line.at_end) break;
        if (line.length == 0) continue;
        if (interpret_line(line.text, current, &placeholder, used_hex) != LineResult::ok) {
            std::fclose(file);
            return {false, 0};
        }
    }
    std::fclose(file);
    if (used_hex) {
        std::fputs(
            "\nWarning: Use of old-style hex OIDs detected in configuration file, please\n"
            "         update your quodex configuration file.\n\n",
            stdout);
    }
    return {go_on, 0};
}

// ---- lookup and release ---------------------------------------------------------

const OidEntry *find_oid_entry(const unsigned char *content, int length) {
    if (content == nullptr || length < 1) return nullptr;
    OidIndex &index = oid_index();
    index.sync();
    const OidEntry *e = index.find(content, length);
    // An entry without a description (the last of a file may lack one) is
    // passed over in favour of a later, described copy.
    while (e != nullptr && e->description == nullptr) {
        do {
            e = e->next;
        } while (e != nullptr && !OidIndex::same_content(e, content, length));
    }
    return e;
}

void free_oid_table() {
    OidEntry *e = oid_table;
    oid_table = nullptr;
    while (e != nullptr) {
        OidEntry *next = e->next;
        std::free(e->comment);
        std::free(e->description);
        delete e;
        e = next;
    }
    oid_index().clear();
}

// ---- search ---------------------------------------------------------------------

std::string build_config_path(const char *directory) {
    const std::string text = std::string(directory) + CONFIG_FILE_NAME;
    std::string result;
    for (std::size_t i = 0; i < text.size(); i++) {
        if (text[i] != '$') {
            result += text[i];
            continue;
        }
        const std::size_t start = i + 1;
        std::size_t end = start;
        while (end < text.size() && std::strchr("/.$~", text[end]) == nullptr) end++;
        const std::string name = text.substr(start, end - start);
        const char *value = std::getenv(name.c_str());
        if (value != nullptr) {
            // A value that does not fit would leave a different path: no candidate.
            if (result.size() + std::strlen(value) >= CONFIG_PATH_MAX - 1) return {};
            result += value;
        }
        if (end < text.size()) result += text[end];  // the character ending the name
        i = end;
    }
    if (result.size() > static_cast<std::size_t>(CONFIG_PATH_MAX)) return {};
    return result;
}

std::string find_config_file(const char *program_name) {
    const auto can_open = [](const std::string &path) {
        if (path.empty()) return false;
        std::FILE *f = open_readable(path.c_str());
        if (f == nullptr) return false;
        std::fclose(f);
        return true;
    };

    // Beside the program: its path up to the last "quodex" or "QUODEX".
    const std::string program = program_name != nullptr ? program_name : "";
    if (program.size() < 247) {
        const std::size_t lower = program.rfind("quodex");
        const std::size_t upper = program.rfind("QUODEX");
        std::size_t at = std::string::npos;
        if (lower != std::string::npos) at = lower;
        if (upper != std::string::npos && (at == std::string::npos || upper > at)) at = upper;
        if (at != std::string::npos) {
            const std::string candidate = program.substr(0, at) + CONFIG_FILE_NAME;
            if (can_open(candidate)) return candidate;
        }
    }
    for (int i = 0; i < config_search_directory_count; i++) {
        const std::string candidate = build_config_path(config_search_directories[i]);
        if (can_open(candidate)) return candidate;
    }
    return CONFIG_FILE_NAME;
}

}  // namespace quodex
