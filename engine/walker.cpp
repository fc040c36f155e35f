// Structure walker and dump output.
//
// walk_items reads the items of one nesting level, writes a record line for
// each ("^level offset header_size length : " + the printer's text) and checks
// that the items fill their container exactly. The input is read as a stream
// in one pass; the only looks ahead are short peeks of a few octets.
#include <cassert>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/state.h"

namespace quodex {

namespace {

constexpr int HEADER_DUMP_OCTETS = 24;  // octets shown by a level 2 header dump
constexpr int BASE64_PROBE_OCTETS = 4;

// "00" to "99": decimal digits two at a time.
struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text() {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr DigitPairs digit_pairs;

// Appends the decimal form of value and a blank to out; returns the new end.
char *append_decimal(char *out, long value) {
    out = format_decimal(out, value);
    *out++ = ' ';
    return out;
}

// The record prefix "^%d %d %d %d : ". Written once per item, so it bypasses
// the general formatter.
void write_record_prefix(int level, long offset, int header_size, long length) {
    if (level >= max_display_level) return;
    Output *out = dump_out();
    if (out == nullptr) return;
    char line[4 * 24 + 8];
    char *end = line;
    *end++ = '^';
    end = append_decimal(end, level);
    end = append_decimal(end, offset);
    end = append_decimal(end, header_size);
    end = append_decimal(end, length);
    *end++ = ':';
    *end++ = ' ';
    out->write(line, static_cast<std::size_t>(end - line));
}

// "<30 82 01 0A>": the header octets and, at level 2 and above, a peek at the
// first content octets (the position is unchanged).
void write_header_dump(Input &in, const ItemHeader &h, int level) {
    dump_char(level, '<');
    for (int i = 0; i < h.header_size; ++i) dump_hex_octet(level, h.header[i], i > 0);
    if (header_dump_level >= 2 && h.header_size < HEADER_DUMP_OCTETS && !unseekable_input) {
        long wanted = HEADER_DUMP_OCTETS - h.header_size;
        if (!h.indefinite && h.length < wanted) wanted = h.length;
        unsigned char octets[HEADER_DUMP_OCTETS];
        const std::size_t got = wanted > 0 ? in.peek(octets, static_cast<std::size_t>(wanted)) : 0;
        for (std::size_t i = 0; i < got; ++i) dump_hex_octet(level, octets[i], true);
    }
    dump_print(level, "%s", ">\n");
}

// Octets a container still lacked (negative: had too many) when its walk ended.
void report_inconsistent_length(long long difference) {
    report_error(diag::kInconsistentLength, difference, difference > 1 ? "s" : "");
}

// A length field of more than four octets: the data cannot be trusted, so
// the walk stops and says so on standard error.
void report_invalid_data(const Input &in, const ItemHeader &h) {
    flush_before_message();
    std::fprintf(stderr, "\nError: Invalid data encountered at position %ld:", in.position());
    for (int i = 0; i < h.header_size; ++i) std::fprintf(stderr, " %02X", h.header[i]);
    std::fputs(".\n", stderr);
}

// Header and content octets of a definite-length item.
long long item_extent(const ItemHeader &h) {
    return static_cast<long long>(h.header_size) + h.length;
}

bool is_base64_char(int c) {
    return c == '-' || std::isalnum(static_cast<unsigned char>(c));
}

bool is_sequence_or_set_octet(int c) {
    return c == '0' || c == '1';
}

// Text such as "MIIB..." is base64, not binary data. A SEQUENCE or SET whose
// length octet happens to be a letter or digit is told apart by its third octet.
// The input stands at the item's first octet.
bool looks_like_base64(Input &in, const ItemHeader &h) {
    const int first = h.header[0];
    const int second = h.header[1];
    const bool both_alnum = std::isalnum(first) && std::isalnum(second);
    const bool both_dash = first == '-' && second == '-';
    if (!both_alnum && !both_dash) return false;
    unsigned char octets[BASE64_PROBE_OCTETS];
    const std::size_t read = in.peek(octets, BASE64_PROBE_OCTETS);
    std::size_t leading = 0;
    while (leading < read && is_base64_char(octets[leading])) ++leading;
    bool base64 = leading == BASE64_PROBE_OCTETS;
    if (base64 && is_sequence_or_set_octet(first) && is_sequence_or_set_octet(octets[2]))
        base64 = false;
    return base64;
}

// Handles the single octet left in a definite container (X.690 8.1.1: one
// octet cannot be an item). An identifier octet of a universal type up to SET
// is left in place and read as the next item, which then runs past the container.
bool single_octet_starts_item(Input &in) {
    unsigned char octet;
    if (in.peek(&octet, 1) == 0) return false;
    if (octet >= 0x01 && octet <= 0x31) return true;
    in.get();  // a stray octet: consumed
    return false;
}

// Value lines are written a few octets at a time ("%02X", "%c%c", "%s\n"),
// millions of times for a large input. The conversions below are formatted
// here; any other format goes to the C library.
bool is_plain_format(const char *format) {
    for (const char *p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == 'l')
            ++p;
        else if (p[0] == '0' && p[1] == '2')
            p += 2;
        if (*p != 'c' && *p != 's' && *p != 'd' && *p != 'X' && *p != '%') return false;
        if (p[-1] == 'l' && *p != 'd' && *p != 'X') return false;
        if (p[-1] == '2' && *p != 'X') return false;
    }
    return true;
}

void put_decimal(Output &out, long value) {
    char text[24];
    const char *end = format_decimal(text, value);
    out.write(text, static_cast<std::size_t>(end - text));
}

void put_hex(Output &out, unsigned long value, int min_digits) {
    static const char hex[] = "0123456789ABCDEF";
    char digits[24];
    int count = 0;
    do {
        digits[count++] = hex[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (count < min_digits) digits[count++] = '0';
    while (count > 0) out.put(digits[--count]);
}

void write_plain_format(Output &out, const char *format, va_list args) {
    for (const char *p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        ++p;
        const bool is_long = *p == 'l';
        int min_digits = 1;
        if (is_long) {
            ++p;
        } else if (*p == '0') {
            min_digits = 2;
            p += 2;
        }
        switch (*p) {
            case 'c':
                out.put(static_cast<char>(va_arg(args, int)));
                break;
            case 's': {
                const char *text = va_arg(args, const char *);
                out.write(text != nullptr ? text : "(null)");
                break;
            }
            case 'd':
                put_decimal(out, is_long ? va_arg(args, long) : va_arg(args, int));
                break;
            case 'X':
                put_hex(out, is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned),
                        min_digits);
                break;
            default:
                out.put('%');
                break;
        }
    }
}

// Any other format: through the C library into the writer.
void write_formatted(Output &out, const char *format, va_list args) {
    char text[512];
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<std::size_t>(n) < sizeof text) {
        out.write(text, static_cast<std::size_t>(n));
    } else {
        std::vector<char> long_text(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(long_text.data(), long_text.size(), format, again);
        out.write(long_text.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
}

void write_diagnostic(const char *word, const char *format, va_list args) {
    Output *out = dump_out();
    if (out == nullptr) return;
    out->write(word);
    write_formatted(*out, format, args);
    out->write(".\n", 2);
}

}  // namespace

char *format_decimal(char *out, long value) {
    char digits[24];
    char *const end = digits + sizeof digits;
    char *p = end;
    unsigned long magnitude =
        value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    while (magnitude >= 100) {
        const unsigned long pair = magnitude % 100;
        magnitude /= 100;
        p -= 2;
        std::memcpy(p, digit_pairs.text + 2 * pair, 2);
    }
    if (magnitude >= 10) {
        p -= 2;
        std::memcpy(p, digit_pairs.text + 2 * magnitude, 2);
    } else {
        *--p = static_cast<char>('0' + magnitude);
    }
    if (value < 0) *out++ = '-';
    while (p != end) *out++ = *p++;
    return out;
}

void flush_dump() {
    if (dump_writer.file() != nullptr) dump_writer.flush();
}

void flush_before_message() {
    dump_writer.drain();
    std::fflush(stdout);
}

void report_error(const char *format, ...) {
    assert(find_diagnostic(format) && find_diagnostic(format)->level == DiagnosticLevel::error);
    va_list args;
    va_start(args, format);
    write_diagnostic("Error: ", format, args);
    va_end(args);
    ++error_count;
}

void report_warning(const char *format, ...) {
    assert(find_diagnostic(format) && find_diagnostic(format)->level == DiagnosticLevel::warning);
    va_list args;
    va_start(args, format);
    write_diagnostic("Warning: ", format, args);
    va_end(args);
    ++warning_count;
}

void dump_print(int level, const char *format, ...) {
    if (level >= max_display_level) return;
    Output *out = dump_out();
    if (out == nullptr) return;
    va_list args;
    va_start(args, format);
    if (is_plain_format(format))
        write_plain_format(*out, format, args);
    else
        write_formatted(*out, format, args);
    va_end(args);
}

int probe_input(Input &in, const ItemHeader &h) {
    // Lengths near 2^31 would overflow the sum: the walk takes the extent
    // from the header itself (item_extent), this result saturates.
    const long long extent = item_extent(h);
    const int result =
        h.indefinite ? TOP_LEVEL_LENGTH : static_cast<int>(extent > INT_MAX ? INT_MAX : extent);
    if (unseekable_input || !in.can_seek()) {
        unseekable_input = 1;
        decode_encapsulated = 0;
        if (!quiet_stdin) {
            flush_before_message();
            std::puts("Warning: Input is non-seekable, some functionality has been disabled.");
        }
        return result;
    }
    const long item_start = in.position() - h.header_size;
    in.rewind_to(item_start);
    if (looks_like_base64(in, h)) {
        flush_before_message();
        std::fputs("Error: This file appears to be a base64-encoded text file, not binary data.\n",
                   stderr);
        std::fputs("       In order to display it you first need to decode it into its\n", stderr);
        std::fputs("       binary form.\n", stderr);
        return 1;  // the input stays at the item's first octet
    }
    in.rewind_to(item_start + h.header_size);
    return result;
}

int walk_items(Input &in, int level, int length, int indefinite, bool top_level) {
    long offset = in.position();
    long long remaining = length;  // 64 bits: a header plus 2^31 - 1 octets fits
    bool top_indefinite = false;   // outermost item of indefinite length

    if (level > MAX_NESTING_LEVEL) {
        report_error(diag::kTooDeep, MAX_NESTING_LEVEL);
        return 1;
    }
    if (!top_level && length == 0 && !indefinite) return 0;

    ItemHeader h;
    int status;
    bool probed = false;
    for (;;) {
        if (run_stopping()) return 0;
        if (progress_octets != nullptr)
            progress_octets->store(in.position(), std::memory_order_relaxed);
        if ((status = read_item_header(in, h)) != 1) break;
        if (top_level && !probed) {
            probed = true;
            if (probe_input(in, h) == 1) return 0;  // base64 text: nothing here can be dumped
            top_indefinite = h.indefinite != 0;
            remaining = top_indefinite ? 0 : item_extent(h);
        }
        if (header_dump_level >= 1) write_header_dump(in, h, level);

        const bool end_of_contents = h.header[0] == 0x00;
        if (end_of_contents) {
            // X.690 8.1.5: end-of-contents octets close an indefinite length only.
            if (!indefinite) report_error(diag::kSpuriousEoc);
            write_record_prefix(level, offset, h.header_size, h.length);
            dump_char(level, '\n');
        } else {
            write_record_prefix(level, offset, h.header_size, h.length);
            print_item(in, h, level);
        }
        if (top_indefinite || run_stopping()) return 0;

        remaining -= in.position() - offset;
        offset = in.position();
        if (indefinite) {
            if (end_of_contents) return 0;
            continue;
        }
        if (remaining < 0) return remaining < -INT_MAX ? INT_MAX : static_cast<int>(-remaining);
        if (remaining == 0) return 0;
        if (remaining == 1 && !single_octet_starts_item(in)) return 1;
    }
    if (status == -1) {
        report_invalid_data(in, h);
        return 1;
    }
    // End of input before the container was filled.
    const bool filled = top_level ? (!probed || remaining == 0) : remaining == 0;
    if (!filled) report_inconsistent_length(remaining);
    return 0;
}

void print_nested_content(Input &in, int level, const ItemHeader &h) {
    // A non-canonical length is reported before the content it announces.
    if (h.noncanonical_at) report_noncanonical_length(h);
    if (h.length == 0 && !h.indefinite) return;  // empty: no content lines
    const int difference = walk_items(in, level + 1, h.length, h.indefinite);
    if (difference != 0 && !run_stopping()) report_inconsistent_length(difference);
}

}  // namespace quodex
