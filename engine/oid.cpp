// Object identifier formatting.
//
// print_oid turns the content octets of an OBJECT IDENTIFIER into its arcs
// as space-separated decimal numbers, with the usual 8-4-4-4-12 form for the
// UUID arc under 2.25. print_oid_item prints an item's value, named from
// the OID table when the table knows it.
#include <cstring>

#include "engine/state.h"
#include "oidconfig/oidconfig.h"

namespace quodex {

namespace {

constexpr int OID_TEXT_SIZE = 132;              // callers' text buffers hold this many characters
constexpr int OID_TEXT_LIMIT = 96;              // decoding stops once the text is longer
constexpr long MAX_OID_CONTENT = 39;            // longer identifiers are refused unread
constexpr long long MAX_ARC = 1073741823;       // 2^30 - 1
constexpr long GARBAGE_LENGTH = 32;             // unknown identifiers longer than this are suspect
constexpr int UUID_ARC_BYTES = 19;              // 2 + 18 * 7 = 128 bits
constexpr unsigned char UUID_ARC_FIRST = 0x69;  // the first subidentifier of 2.25

// Appends formatted text to a print_oid buffer, never past its end.
struct OidText {
    char *text;
    int length = 0;

    template <typename... Args>
    void append(const char *format, Args... args) {
        const int room = OID_TEXT_SIZE - length;
        if (room <= 1) return;
        const int n = std::snprintf(text + length, static_cast<std::size_t>(room), format, args...);
        if (n > 0) length += n < room ? n : room - 1;
    }

    // The same as append("%s", text) and append(" %ld", value), without the
    // C library's formatter (called for every arc of every identifier).
    void append_text(const char *s, std::size_t n) {
        const std::size_t room = static_cast<std::size_t>(OID_TEXT_SIZE - length);
        if (room <= 1) return;
        if (n > room - 1) n = room - 1;
        std::memcpy(text + length, s, n);
        length += static_cast<int>(n);
        text[length] = '\0';
    }
    void append_number(long value, bool blank_before) {
        char digits[24];
        char *end = digits;
        if (blank_before) *end++ = ' ';
        end = format_decimal(end, value);
        append_text(digits, static_cast<std::size_t>(end - digits));
    }
};

// Collects the 128 bits of a UUID arc, most significant first.
struct UuidBits {
    unsigned char bytes[16] = {};
    int count = 0;

    void put(unsigned value, int bits) {
        for (int b = bits - 1; b >= 0; --b) {
            if (count >= 128) return;
            if ((value >> b) & 1U) {
                bytes[count / 8] |= static_cast<unsigned char>(0x80 >> (count % 8));
            }
            ++count;
        }
    }
};

// Writes the ".\n" that stands for a value that could not be decoded.
void write_missing_value() {
    if (Output *out = dump_out()) out->write(".\n", 2);
}

}  // namespace

// text must hold OID_TEXT_SIZE (132) characters.
int print_oid(char *text, int &text_length, const unsigned char *content, int length) {
    OidText out{text};
    text[0] = '\0';
    long long value = 0;
    int sub_bytes = 0;  // octets of the subidentifier in progress
    bool first = true;  // the next complete subidentifier holds the first two arcs
    bool valid = true;
    bool uuid_arc = false;  // the subidentifier in progress is the UUID under 2.25
    UuidBits uuid;

    const auto finish = [&](int result) {
        text_length = out.length;
        return result;
    };

    for (int k = 0; k < length; ++k) {
        if (out.length > OID_TEXT_LIMIT) {
            out.append_text("...", 3);
            return finish(0);
        }
        const unsigned byte = content[k];
        // X.690 8.19.2: a subidentifier is encoded in the fewest octets, so never
        // starts with 0x80. The arcs are still shown.
        if (sub_bytes == 0 && byte == 0x80) valid = false;
        ++sub_bytes;

        if (uuid_arc) {
            if (sub_bytes > UUID_ARC_BYTES) return finish(0);
            if (sub_bytes == 1) {
                // Only the low 2 bits of the first octet fit in 128 bits.
                if ((byte & 0x7C) != 0) valid = false;
                uuid.put(byte & 0x03, 2);
            } else {
                uuid.put(byte & 0x7F, 7);
            }
            if (byte & 0x80) continue;
            if (sub_bytes != UUID_ARC_BYTES) return finish(0);
            const unsigned char *u = uuid.bytes;
            out.append(" { %02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x }",
                       u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11],
                       u[12], u[13], u[14], u[15]);
            // Arcs below the UUID are ordinary numbers.
            uuid_arc = false;
            sub_bytes = 0;
            continue;
        }

        value = value * 128 + (byte & 0x7F);
        if (value > MAX_ARC) return finish(0);
        if (byte & 0x80) continue;

        if (first) {
            // X.690 8.19.4: the first subidentifier is 40 * arc1 + arc2.
            const long arc1 = value < 80 ? static_cast<long>(value / 40) : 2;
            const long arc2 =
                value < 80 ? static_cast<long>(value % 40) : static_cast<long>(value - 80);
            if (arc1 == 2 && arc2 > 50 && arc2 != 100) return finish(0);
            out.append_number(arc1, false);
            out.append_number(arc2, true);
            if (sub_bytes == 1 && byte == UUID_ARC_FIRST) uuid_arc = true;
            first = false;
        } else {
            out.append_number(static_cast<long>(value), true);
        }
        value = 0;
        sub_bytes = 0;
    }
    // A last octet with its top bit set leaves a subidentifier unfinished.
    if (sub_bytes != 0) return finish(0);
    return finish(valid ? 1 : 0);
}

void print_oid_item(Input &in, const ItemHeader &h, int level) {
    const long length = h.length;
    if (length < 0) return;  // the item printer reports a bad length field instead
    if (length > MAX_OID_CONTENT) {
        flush_before_message();
        std::fprintf(stderr, "\nError: Object identifier length %ld too large.\n", length);
        return;
    }

    unsigned char content[MAX_OID_CONTENT] = {};
    const long got = static_cast<long>(in.read(content, static_cast<std::size_t>(length)));

    if (length == 1 || length == 2) {
        write_missing_value();
        report_error(diag::kInvalidLength, universal_tag_name(h.tag), length);
        return;
    }
    if (got < length) {
        write_missing_value();
        report_error(diag::kInvalidOidData);
        return;
    }

    char text[OID_TEXT_SIZE];
    int text_length = 0;
    const int n = static_cast<int>(length);
    const OidEntry *entry = find_oid_entry(content, n);
    // An entry without a name is of no use here: show the arcs alone.
    if (entry != nullptr && entry->description != nullptr) {
        const int ok = print_oid(text, text_length, content, n);
        const long width =
            static_cast<long>(std::strlen(entry->description)) + 2L * (level + 10L) + text_length;
        if (width >= output_width) dump_print(level, "\n");
        dump_print(level, "%s (%s)\n", entry->description, text);
        if (long_oid_info != 0 && entry->comment != nullptr) {
            dump_print(level, "(%s)\n", entry->comment);
        }
        if (ok == 0) report_error(diag::kOidEncoding);
        if (h.noncanonical_at != 0) report_noncanonical_length(h);
        if (entry->warning != 0) ++warning_count;
        return;
    }

    const int ok = print_oid(text, text_length, content, n);
    dump_line(level, text);
    if (ok == 0) {
        report_error(diag::kOidEncoding);
    } else if (length > GARBAGE_LENGTH) {
        report_error(diag::kOidGarbage);
    }
    if (h.noncanonical_at != 0) report_noncanonical_length(h);
}

}  // namespace quodex
