// Integer, hex block and bit string formatting.
//
// Each formatter streams the item's content octet by octet and never reads
// past the content.
#include <cstdint>
#include <cstdio>

#include "engine/state.h"

namespace quodex {
namespace {

// X.690 8.3.2: the first nine bits of an integer's content are never all
// zeros or all ones.
bool integer_is_non_der(int first, int second) {
    return (first == 0x00 && second < 0x80) || (first == 0xFF && second >= 0x80);
}

void report_integer_checks(int first, int second) {
    if (second >= 0 && integer_is_non_der(first, second))
        report_error(diag::kIntegerNonDer, first, second);
    if (first & 0x80) report_error(diag::kIntegerNegative);
}

// X.690 8.6.2.2: the initial octet of a bit string holds 0 to 7.
bool unused_bits_valid(int unused_bits) {
    return unused_bits >= 0 && unused_bits <= 7;
}

void report_invalid_unused_bits(int unused_bits) {
    report_error(diag::kUnusedBits, unused_bits);
}

// Moves over `count` content octets that are not shown. Returns the last of
// them, or -1 when the input ended first (end of input is then reported).
int pass_over(Input &in, long count) {
    int last = -1;
    const long passed = in.skip(count, &last);
    if (passed < count) {
        report_eof(0, count - passed);
        return -1;
    }
    return last;
}

}  // namespace

void print_integer(Input &in, int length, int level) {
    if (length <= 0) return;
    if (length > 4) {
        dump_hex_block(in, length, hex_integer, 0);
        return;
    }
    const int first = in.get();
    if (first == EOF) {
        report_eof(level, length);
        return;
    }
    int second = -1;
    std::uint32_t value = static_cast<std::uint32_t>(first);
    for (int k = 2; k <= length; ++k) {
        const int c = in.get();
        if (c == EOF) {
            report_eof(level, length - k + 1);
            return;
        }
        if (k == 2) second = c;
        value = (value << 8) | static_cast<std::uint32_t>(c);
    }
    // Only a four-octet content reaches the sign bit of the 32-bit value.
    if (Output *out = shown_at(level)) {
        char text[24];
        char *end = format_decimal(text, static_cast<std::int32_t>(value));
        *end++ = '\n';
        out->write(text, static_cast<std::size_t>(end - text));
    }
    report_integer_checks(first, second);
}

void dump_hex_block(Input &in, long length, int mode, int unused_bits) {
    if (length < 0) length = 0;
    const int per_line = show_text ? 8 : 16;
    long shown = length;
    if (length >= per_line + 128 && !print_all_data) shown = 128;
    const long skipped = length - shown;

    if (mode == hex_bitstring && !unused_bits_valid(unused_bits))
        report_invalid_unused_bits(unused_bits);

    char text[9] = {};
    int first = -1, second = -1, last = -1;
    for (long p = 0; p < shown; ++p) {
        const int column = static_cast<int>(p % per_line);
        if (column == 0) {
            if (show_text) dump_print(0, "    %s", text);
            if (p != 0) dump_char(0, '\n');
        }
        const int c = in.get();
        if (c == EOF) {
            report_eof(0, length - p);
            return;
        }
        dump_hex_octet(0, c, column != 0);
        if (show_text) {
            text[column] = (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : '.';
            text[column + 1] = '\0';
        }
        if (p == 0) first = c;
        if (p == 1) second = c;
        last = c;
    }
    if (show_text) {
        const int on_last_line = shown == 0 ? 0 : static_cast<int>((shown - 1) % 8) + 1;
        for (int i = on_last_line; i < 8; ++i) dump_print(0, "   ");
        dump_print(0, "    %s", text);
    }
    if (skipped > 0) {
        dump_print(0, "\n[ Another %ld bytes skipped ]", skipped);
        last = pass_over(in, skipped);
        if (last < 0) return;
    }
    dump_char(0, '\n');

    if (mode == hex_integer && first >= 0) report_integer_checks(first, second);
    if (mode == hex_bitstring && last >= 0 && unused_bits_valid(unused_bits)) {
        // X.690 11.2.2: the last used bit is set; 11.2.1: unused bits are zero.
        if ((length <= 4 || unused_bits != 0) && ((last >> unused_bits) & 1) == 0)
            report_error(diag::kSpuriousZeroBits);
        if (last & (0xFF >> (8 - unused_bits))) report_error(diag::kSpuriousOneBits);
    }
}

void print_bit_string(Input &in, int length, int unused_bits, int level) {
    if (length < 1 || length > 4) {
        dump_hex_block(in, length, hex_bitstring, unused_bits);
        return;
    }
    const bool valid = unused_bits_valid(unused_bits);
    if (!valid) report_invalid_unused_bits(unused_bits);

    // Every content octet is read, whatever the unused-bits count says.
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i) {
        const int c = in.get();
        if (c == EOF) {
            dump_print(level, "\n");
            report_error(diag::kTruncatedBitString);
            return;
        }
        value = (value << 8) | static_cast<std::uint32_t>(c);
    }
    const int total = 8 * length;
    int bits = total - unused_bits;
    if (bits < 0) bits = 0;
    if (bits > total) bits = total;

    // Bit i of the string (0 = the first transmitted).
    auto string_bit = [&](int i) { return static_cast<int>((value >> (total - 1 - i)) & 1); };

    char digits[33];
    int ones = 0, one_number = 0;
    for (int d = 0; d < bits; ++d) {
        // With reverse_bitstring the first bit of the string is printed last,
        // so a digit's number from the right is the named-bit number.
        const int i = reverse_bitstring ? bits - 1 - d : d;
        const int bit = string_bit(i);
        digits[d] = bit ? '1' : '0';
        if (bit) {
            ++ones;
            one_number = bits - 1 - d;
        }
    }
    digits[bits] = '\0';

    const char *fault = nullptr;
    if (valid) {
        const std::uint32_t unused_mask = (1u << unused_bits) - 1;
        if (reverse_bitstring) {
            if ((value & ((unused_mask << 1) | 1)) == 0) fault = diag::kSpuriousZeroBits;
        } else if (((value >> unused_bits) & 1) == 0) {
            fault = diag::kSpuriousZeroBits;
            if (bits <= 3 && (value & unused_mask) != 0) fault = diag::kSpuriousOneBits;
        }
    }

    if (ones == 1)
        dump_print(level, "\n'%s'B (bit %d)\n", digits, one_number);
    else
        dump_print(level, "\n'%s'B\n", digits);
    if (fault == diag::kSpuriousZeroBits)
        report_error(diag::kSpuriousZeroBits);
    else if (fault == diag::kSpuriousOneBits)
        report_error(diag::kSpuriousOneBits);
}

}  // namespace quodex
