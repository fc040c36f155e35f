// Item printer: completes an item's record line with its type and prints its
// value through the value formatters, or walks its content one level deeper.
#include <cstdint>
#include <cstdio>

#include "engine/state.h"

namespace quodex {
namespace {

// dump_print drops every line written at this level: the values of primitive
// items in outline mode.
constexpr int SUPPRESSED_LEVEL = 1000;

constexpr int CLASS_MASK = 0xC0;
constexpr int APPLICATION = 0x40;
constexpr int CONTEXT = 0x80;
constexpr int PRIVATE = 0xC0;
constexpr int CONSTRUCTED = 0x20;

const char *const universal_names[] = {
    "End-of-contents_octets",  // 0
    "BOOLEAN",                 // 1
    "INTEGER",                 // 2
    "BIT_STRING",              // 3
    "OCTET_STRING",            // 4
    "NULL",                    // 5
    "OBJECT_IDENTIFIER",       // 6
    "ObjectDescriptor",        // 7
    "EXTERNAL",                // 8
    "REAL",                    // 9
    "ENUMERATED",              // 10
    "EMBEDDED_PDV",            // 11
    "UTF8String",              // 12
    "Unknown_(Reserved)",      // 13
    "Unknown_(Reserved)",      // 14
    "Unknown_(Reserved)",      // 15
    "SEQUENCE",                // 16
    "SET",                     // 17
    "NumericString",           // 18
    "PrintableString",         // 19
    "TeletexString",           // 20
    "VideotexString",          // 21
    "IA5String",               // 22
    "UTCTime",                 // 23
    "GeneralizedTime",         // 24
    "GraphicString",           // 25
    "VisibleString",           // 26
    "GeneralString",           // 27
    "UniversalString",         // 28
    "Unknown_(Reserved)",      // 29
    "BMPString",               // 30
};
constexpr int LAST_NAMED_TAG = 30;

const char *const class_words[] = {"UNIVERSAL ", "APPLICATION ", "CONTEXT ", "PRIVATE "};

void report_if_noncanonical(const ItemHeader &h) {
    if (h.noncanonical_at != 0) report_noncanonical_length(h);
}

// A four-octet length of 2^31 or more. The content is left unread.
void report_bad_length(const ItemHeader &h) {
    flush_before_message();
    std::fprintf(stderr,
                 "\nError: Object has bad length field, tag = %02X, length = %lX, value =", h.tag,
                 static_cast<unsigned long>(static_cast<std::uint32_t>(h.length)));
    constexpr int capacity = static_cast<int>(sizeof h.header);
    const int size = h.header_size < 0 ? 0 : h.header_size > capacity ? capacity : h.header_size;
    for (int i = 0; i < size; ++i) std::fprintf(stderr, i == 0 ? "<%02X" : " %02X", h.header[i]);
    std::fprintf(stderr, ">.\n");
}

void report_zero_length(const ItemHeader &h, int value_level) {
    dump_char(value_level, '\n');
    report_error(diag::kZeroLength);
    report_if_noncanonical(h);
}

// Tells whether the `length` content octets at the current position hold
// one complete item (or an indefinite SEQUENCE) rather than opaque data.
// Leaves the input where it was.
bool holds_encapsulated_item(Input &in, long length) {
    if (!decode_encapsulated || unseekable_input || length < 2) return false;
    const long start = in.position();
    ItemHeader inner;
    const int read = read_item_header(in, inner);
    const long header_octets = in.position() - start;
    in.rewind_to(start);
    if (read != 1) return false;
    const int inner_class = inner.id & CLASS_MASK;
    if (inner_class == APPLICATION || inner_class == PRIVATE) return false;

    if (inner.tag == 16 && inner.indefinite) {
        ItemHeader sequence, element;
        const int first = read_item_header(in, sequence);
        const int second = first == 1 ? read_item_header(in, element) : 0;
        in.rewind_to(start);
        return first == 1 && second == 1 && element.tag >= 1 && element.tag <= 49 &&
               element.length < length;
    }
    // An indefinite item cannot fill the content exactly: its end-of-contents
    // octets would lie beyond it.
    if (inner.indefinite) return false;
    const bool plain_or_set = !(inner.id & CONSTRUCTED) || inner.tag == 16 || inner.tag == 17;
    return inner.length == length - header_octets && inner.tag >= 1 && inner.tag <= 49 &&
           plain_or_set;
}

// OCTET STRING content, or BIT STRING content after the unused-bits octet
// when more than four octets follow it: nested items, text or hex.
void print_opaque_content(Input &in, const ItemHeader &h, int level, int value_level,
                          bool bit_string, int unused_bits) {
    const long length = h.length;
    if (holds_encapsulated_item(in, length)) {
        print_nested_content(in, level, h);
        return;
    }
    int kind = (!unseekable_input && !show_text) ? sniff_text_kind(in, length) : 0;
    if (kind != 0) {
        if (!check_hidden_strings && (kind == ia5 || kind == printable)) kind = plain;
        print_string(in, length, value_level, kind);
    } else if (bit_string) {
        dump_hex_block(in, length, hex_bitstring, unused_bits);
    } else {
        dump_hex_block(in, length, hex_plain, 0);
    }
    report_if_noncanonical(h);
}

// Exactly one content octet is read, whatever the length says.
void print_boolean(Input &in, const ItemHeader &h, int value_level) {
    if (h.length != 1) report_error(diag::kInvalidLength, "BOOLEAN", static_cast<long>(h.length));
    const int octet = in.get();
    if (octet == EOF) {
        report_eof(value_level, 1);
        return;
    }
    dump_print(value_level, "%s\n", octet != 0 ? "TRUE" : "FALSE");
    // X.690 11.1: TRUE is all ones.
    if (octet != 0x00 && octet != 0xFF) report_error(diag::kBooleanNonDer, octet);
    report_if_noncanonical(h);
}

void print_bit_string_item(Input &in, const ItemHeader &h, int level, int value_level) {
    const int unused_bits = in.get();
    if (unused_bits == EOF) {
        report_eof(value_level, h.length);
        return;
    }
    if (unused_bits != 0) {
        dump_print(value_level, "%d unused bit%s\n", unused_bits, unused_bits == 1 ? "" : "s");
        // X.690 8.6.2.3: an empty bit string has an initial octet of zero.
        if (h.length <= 1) {
            report_error(diag::kEmptyBitStringUnused);
            return;
        }
    }
    ItemHeader bits = h;
    bits.length = h.length - 1;
    if (bits.length == 0) {
        dump_print(value_level, "%s\n", "(no bits set)");
    } else if (bits.length <= 4) {
        print_bit_string(in, bits.length, unused_bits, value_level);
    } else {
        print_opaque_content(in, bits, level, value_level, true, unused_bits);
        return;
    }
    report_if_noncanonical(h);
}

void print_unrecognised(Input &in, const ItemHeader &h, int value_level) {
    dump_char(value_level, '\n');
    dump_print(value_level, "%s", "Unrecognised primitive, hex value is:");
    dump_hex_block(in, h.length, hex_plain, 0);
    report_if_noncanonical(h);
    ++error_count;
}

void print_primitive_sequence_or_set(const char *name, int value_level) {
    dump_char(value_level, '\n');
    report_error(diag::kPrimitiveConstructed, name);
}

// Primitive universal items, after the zero-length check.
void print_universal_value(Input &in, const ItemHeader &h, int level, int value_level) {
    const long length = h.length;
    switch (h.tag) {
        case 0:
            // Only the high tag number form reaches here; the walker handles 00.
            dump_print(value_level, "<<EOC>> %c", '\n');
            break;
        case 1:
            print_boolean(in, h, value_level);
            return;
        case 2:
        case 10:
            if (length <= 4)
                print_integer(in, static_cast<int>(length), value_level);
            else
                dump_hex_block(in, length, hex_integer, 0);
            break;
        case 3:
            print_bit_string_item(in, h, level, value_level);
            return;
        case 4:
            print_opaque_content(in, h, level, value_level, false, 0);
            return;
        case 5:
            break;
        case 6:
            print_oid_item(in, h, value_level);
            return;
        case 7:
        case 18:
        case 19:
        case 21:
        case 25:
        case 26:
        case 27:
        case 28:
            print_string(in, length, value_level, printable);
            break;
        case 12:
            print_string(in, length, value_level, utf8);
            break;
        case 16:
            print_primitive_sequence_or_set("SEQUENCE", value_level);
            return;
        case 17:
            print_primitive_sequence_or_set("SET", value_level);
            return;
        case 20:
            print_string(in, length, value_level, teletex);
            break;
        case 22:
            print_string(in, length, value_level, ia5);
            break;
        case 23:
            print_string(in, length, value_level, utc_time);
            break;
        case 24:
            print_string(in, length, value_level, generalized_time);
            break;
        case 30:
            print_string(in, length, value_level, bmp);
            break;
        default:
            print_unrecognised(in, h, value_level);
            return;
    }
    report_if_noncanonical(h);
}

void print_universal_item(Input &in, const ItemHeader &h, int level, bool outline_primitive) {
    if (outline_primitive)
        dump_char(level, '\n');
    else
        dump_line(level, universal_tag_name(h.tag));
    if (h.length < 0 && h.tag != 5) {
        report_bad_length(h);
        return;
    }
    if (h.id & CONSTRUCTED) {
        print_nested_content(in, level, h);
        return;
    }
    const int value_level = outline_primitive ? SUPPRESSED_LEVEL : level;
    if (h.length == 0 && !zero_length_allowed(h)) {
        report_zero_length(h, value_level);
        return;
    }
    print_universal_value(in, h, level, value_level);
}

// Application, context-specific and private items.
void print_tagged_item(Input &in, const ItemHeader &h, int level, bool outline_primitive) {
    if (!outline_primitive)
        dump_print(level, "[%s%d]\n", class_words[(h.id & CLASS_MASK) >> 6], h.tag);
    if (h.length < 0 && h.tag != 5) {
        report_bad_length(h);
        return;
    }
    if (h.length == 0 && !h.indefinite && !zero_length_allowed(h)) {
        report_zero_length(h, level);
        return;
    }
    if (h.id & CONSTRUCTED) {
        print_nested_content(in, level, h);
        return;
    }
    if (outline_primitive) {
        dump_hex_block(in, h.length, hex_plain, 0);
        report_if_noncanonical(h);
        dump_char(level, '\n');
        return;
    }
    const int kind = unseekable_input ? 0 : sniff_text_kind(in, h.length);
    if (kind != 0)
        print_string(in, h.length, level, kind);
    else
        dump_hex_block(in, h.length, hex_plain, 0);
    report_if_noncanonical(h);
}

}  // namespace

const char *universal_tag_name(int tag) {
    if (tag < 0 || tag > LAST_NAMED_TAG) return "Unknown_(Reserved)";
    return universal_names[tag];
}

int zero_length_allowed(const ItemHeader &h) {
    switch (h.id & CLASS_MASK) {
        case CONTEXT:
            return 1;
        case APPLICATION:
        case PRIVATE:
            return 0;
        default:
            break;
    }
    // End-of-contents, OCTET STRING, NULL, ObjectDescriptor, REAL, UTF8String,
    // SEQUENCE, SET and the string types other than the two times.
    switch (h.tag) {
        case 0:
        case 4:
        case 5:
        case 7:
        case 9:
        case 12:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
        case 25:
        case 26:
        case 27:
        case 28:
        case 30:
            return 1;
        default:
            return 0;
    }
}

void print_item(Input &in, const ItemHeader &h, int level) {
    const bool outline_primitive = outline_only != 0 && !(h.id & CONSTRUCTED);
    if (h.id & CLASS_MASK)
        print_tagged_item(in, h, level, outline_primitive);
    else
        print_universal_item(in, h, level, outline_primitive);
}

}  // namespace quodex
