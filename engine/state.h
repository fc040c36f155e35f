// Process-wide state and internal interfaces of the quodex dump engine.
//
// The engine is a set of plain functions over process-wide variables; a run
// (engine_main) must end before the next begins. Item readers take their
// octets from an Input, which keeps the position.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "engine/diagnostics.h"
#include "engine/input.h"
#include "engine/output.h"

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
// The system's error (errno) of the first failed write or close of the dump
// stream; 0 while the dump is written whole.
extern int dump_write_error;
// Run control of a library run (engine.h); null in a console run.
extern const std::atomic<bool> *cancel_request;  // set by another thread: stop
extern std::atomic<long long> *progress_octets;  // octets of the input walked so far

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

// ---- runs ------------------------------------------------------------------
// The per-run reset: the dump goes to `dump`, counts start at 0.
void begin_run(std::FILE *dump);
// After the first item: the "Further data follows" warning when eight or
// more octets follow (reads them).
void check_trailing_data(Input &in);
// Flushes and clears the dump stream, closing it unless it is standard
// output. False when a write or the close failed (dump_write_error says why).
bool close_dump_stream();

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
// there is a dump stream and counted always. The format is one of the
// constants of engine/diagnostics.h (checked in debug builds).
void report_error(const char *format, ...) QUODEX_PRINTF(1, 2);
void report_warning(const char *format, ...) QUODEX_PRINTF(1, 2);

// ---- header reader -------------------------------------------------------
int read_item_header(Input &in, ItemHeader &h);
void report_noncanonical_length(const ItemHeader &h);
void report_eof(int level, long missing);

// True once the walk must end at once: a cancel request, or a dump that can
// no longer be written. The walker polls it at every item.
bool run_stopping();

// ---- walker and dump output ----------------------------------------------
// The writer in front of dump_stream (see dump_out).
extern Output dump_writer;
// The writer, attached to the current dump stream; null when there is none.
inline Output *dump_out() {
    if (dump_stream == nullptr) return nullptr;
    if (dump_writer.file() != dump_stream) dump_writer.attach(dump_stream);
    return &dump_writer;
}
// The writer when text at `level` is shown (below max_display_level), else null.
inline Output *shown_at(int level) {
    return level < max_display_level ? dump_out() : nullptr;
}
// Fast forms of dump_print for what is written per octet or per character:
// the same text as dump_print(level, "%c"), (level, "%s") and
// (level, blank_before ? " %02X" : "%02X").
inline void dump_char(int level, char c) {
    if (Output *out = shown_at(level)) out->put(c);
}
inline void dump_text(int level, const char *text) {
    if (Output *out = shown_at(level)) out->write(text);
}
// dump_print(level, "%s\n", text).
inline void dump_line(int level, const char *text) {
    if (Output *out = shown_at(level)) {
        out->write(text);
        out->put('\n');
    }
}
inline void dump_hex_octet(int level, int octet, bool blank_before) {
    static constexpr char digits[] = "0123456789ABCDEF";
    if (Output *out = shown_at(level)) {
        if (blank_before) out->put(' ');
        out->put(digits[(octet >> 4) & 0xF]);
        out->put(digits[octet & 0xF]);
    }
}
// Writes the decimal form of value, sign first, to text (room for 21
// characters); returns the end.
char *format_decimal(char *text, long value);
// Hands the dump written so far to the dump stream and flushes it: before the
// stream is read, replaced or closed.
void flush_dump();
// Before a message to standard output or standard error: the dump written so
// far goes first, so that the two keep their order on a shared terminal.
void flush_before_message();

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
