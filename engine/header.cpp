// Item header reader: identifier and length octets of one BER/DER item.
#include <cstdio>

#include "engine/state.h"

namespace quodex {

namespace {

constexpr int HIGH_TAG_FORM = 0x1F;           // low five bits all ones
constexpr int MAX_SUBSEQUENT_TAG_OCTETS = 3;  // tag numbers up to 21 bits
constexpr int MAX_LENGTH_OCTETS = 4;          // lengths kept in a signed 32-bit integer
constexpr int LONG_FORM = 0x80;

// Reads one octet into the header; false at end of input.
bool take_octet(Input &in, ItemHeader &h, int &octet) {
    octet = in.get();
    if (octet == EOF) return false;
    h.header[h.header_size++] = static_cast<unsigned char>(octet);
    return true;
}

// X.690 8.1.2.4: tag numbers of 31 and above follow the first identifier
// octet in base-128 groups, bit 8 set on every group but the last.
bool read_high_tag(Input &in, ItemHeader &h) {
    h.tag = 0;
    for (int count = 0;; ++count) {
        if (count == MAX_SUBSEQUENT_TAG_OCTETS) return false;  // a fourth group is refused
        int octet;
        if (!take_octet(in, h, octet)) return false;
        h.tag = h.tag * 128 + (octet & 0x7F);
        if ((octet & 0x80) == 0) return true;
    }
}

// X.690 10.1: DER wants a definite length in the fewest octets. Flags the
// first octet of the non-canonical part; the indefinite form is never flagged.
void check_canonical_length(ItemHeader &h, int length_index, int value_octets) {
    if (h.length >= 0 && h.length < 128) h.noncanonical_at = length_index + 1;
    if (value_octets >= 2 && h.header[length_index + 1] == 0x00) h.noncanonical_at = length_index;
}

}  // namespace

int read_item_header(Input &in, ItemHeader &h) {
    h = ItemHeader{};
    int first;
    if (!take_octet(in, h, first)) return 0;
    h.id = first & 0xE0;
    h.tag = first & 0x1F;
    if (h.tag == HIGH_TAG_FORM && !read_high_tag(in, h)) return 0;

    // X.690 8.1.3: the first length octet decides the form.
    const int length_index = h.header_size;
    int octet;
    if (!take_octet(in, h, octet)) return 0;
    if (octet < LONG_FORM) {
        h.length = octet;
        return 1;
    }
    const int value_octets = octet & 0x7F;
    if (value_octets > MAX_LENGTH_OCTETS) return -1;  // header_size: identifier + this octet
    if (value_octets == 0) {
        h.indefinite = 1;  // X.690 8.1.3.6
        return 1;
    }
    std::uint32_t length = 0;
    for (int i = 0; i < value_octets; ++i) {
        if (!take_octet(in, h, octet)) return 0;  // the position counts what was read
        length = (length << 8) | static_cast<std::uint32_t>(octet);
    }
    h.length = static_cast<std::int32_t>(length);  // 2^31 and above come out negative
    check_canonical_length(h, length_index, value_octets);
    return 1;
}

void report_noncanonical_length(const ItemHeader &h) {
    char octets[3 * sizeof h.header + 1] = {};
    int length = 0;
    for (int i = h.noncanonical_at; i < h.header_size; ++i)
        length += std::snprintf(octets + length, sizeof octets - static_cast<std::size_t>(length),
                                i == h.noncanonical_at ? "%02X" : " %02X", h.header[i]);
    report_error(diag::kNonCanonicalLength, octets);
}

void report_eof(int level, long missing) {
    dump_char(level, '\n');
    if (missing <= 1)
        report_error(diag::kEofOneByte);
    else
        report_error(diag::kEofBytes, missing);
}

}  // namespace quodex
