// Process-wide state and internal interfaces of the quodex dump engine.
//
// The engine is a set of plain functions over process-wide variables; a run
// (engine_main) must end before the next begins. Item readers take their
// octets from an Input, which keeps the position.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/input.h"

namespace quodex {

// Length passed to the outermost walk: the extent of the top level is not yet
// known. The walker is told it is at top level by a separate flag, so a real
// container of this length is walked like any other.
constexpr int TOP_LEVEL_LENGTH = 177545;
constexpr int MAX_NESTING_LEVEL = 80;

// ---- reset at the start of every run -------------------------------------
extern std::FILE *dump_stream;  // stdout unless option f names a file
extern long error_count;
extern long warning_count;
extern int decode_encapsulated;

// ---- persistent settings (kept from run to run) --------------------------
extern int print_all_data;
extern int outline_only;
extern int header_dump_level;
extern int max_display_level;
extern int check_hidden_strings;
extern int pure_asn1;
extern int quiet_stdin;
extern int reverse_bitstring;
extern int show_text;
extern int raw_time;
extern int long_oid_info;
extern int output_width;
extern int hex_offsets;
extern int allow_zero_length;
extern int unseekable_input;

// Puts every persistent setting back to its value at program start (for
// callers that need runs independent of earlier ones, such as tests).
void reset_persistent_settings();

// One item's identifier and length octets as read.
struct ItemHeader {
    int id = 0;               // class bits and constructed bit of the first octet
    int tag = 0;              // tag number
    std::int32_t length = 0;  // content length; 0 for the indefinite form
    int indefinite = 0;       // 1 when the length octet was 0x80
    int noncanonical_at = 0;  // index in header of the first non-canonical length octet, or 0
    unsigned char header[16] = {};
    int header_size = 0;
};

// Codes by which the item printer chooses how a string or time is printed.
enum StringKind : int {
    plain = 0,
    utc_time = 1,
    generalized_time = 2,
    printable = 3,
    ia5 = 4,
    teletex = 5,
    utf8 = 6,
    bmp = 7,
    utf16_le = 8,
};

// Modes of dump_hex_block.
enum HexBlockMode : int { hex_plain = 0, hex_integer = 1, hex_bitstring = 2 };

// ---- diagnostics ------------------------------------------------------------
#if defined(__GNUC__)
#define QUODEX_PRINTF(a, b) __attribute__((format(printf, a, b)))
#else
#define QUODEX_PRINTF(a, b)
#endif
// Every "Error: " and "Warning: " line of the dump is written by one writer:
// the word, the formatted text, a full stop and the line end, written when
// there is a dump stream and counted always.
void report_error(const char *format, ...) QUODEX_PRINTF(1, 2);
void report_warning(const char *format, ...) QUODEX_PRINTF(1, 2);

// ---- header reader -------------------------------------------------------
int read_item_header(Input &in, ItemHeader &h);
void report_noncanonical_length(const ItemHeader &h);
void report_eof(int level, long missing);

// ---- walker and dump output ----------------------------------------------
// top_level: this call is the outermost walk (its extent is not yet known).
int walk_items(Input &in, int level, int length, int indefinite, bool top_level = false);
void print_nested_content(Input &in, int level, const ItemHeader &h);
int probe_input(Input &in, const ItemHeader &h);
void dump_print(int level, const char *format, ...) QUODEX_PRINTF(2, 3);

// ---- item printer ----------------------------------------------------------
void print_item(Input &in, const ItemHeader &h, int level);
const char *universal_tag_name(int tag);
int zero_length_allowed(const ItemHeader &h);

// ---- value formatters ----------------------------------------------------
void print_integer(Input &in, int length, int level);
void dump_hex_block(Input &in, long length, int mode, int unused_bits);
void print_bit_string(Input &in, int length, int unused_bits, int level);
void print_string(Input &in, long length, int level, int kind);
int sniff_text_kind(Input &in, long length);
void print_oid_item(Input &in, const ItemHeader &h, int level);
int print_oid(char *text, int &text_length, const unsigned char *content, int length);

}  // namespace quodex
