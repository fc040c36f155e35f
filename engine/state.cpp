// Definitions of the engine's process-wide state.
#include "engine/state.h"

namespace quodex {

std::FILE *dump_stream = nullptr;
Output dump_writer;
long error_count = 0;
long warning_count = 0;
int decode_encapsulated = 1;
int dump_write_error = 0;
const std::atomic<bool> *cancel_request = nullptr;
std::atomic<long long> *progress_octets = nullptr;

int print_all_data = 0;
int outline_only = 0;
int header_dump_level = 0;
int max_display_level = MAX_NESTING_LEVEL;
int check_hidden_strings = 1;
int pure_asn1 = 1;
int quiet_stdin = 0;
int reverse_bitstring = 1;
int show_text = 0;
int raw_time = 0;
int long_oid_info = 1;
int output_width = 80;
int hex_offsets = 0;
int allow_zero_length = 1;
int unseekable_input = 0;

bool run_stopping() {
    if (dump_writer.failed()) return true;
    return cancel_request != nullptr && cancel_request->load(std::memory_order_relaxed);
}

void reset_persistent_settings() {
    print_all_data = 0;
    outline_only = 0;
    header_dump_level = 0;
    max_display_level = MAX_NESTING_LEVEL;
    check_hidden_strings = 1;
    pure_asn1 = 1;
    quiet_stdin = 0;
    reverse_bitstring = 1;
    show_text = 0;
    raw_time = 0;
    long_oid_info = 1;
    output_width = 80;
    hex_offsets = 0;
    allow_zero_length = 1;
    unseekable_input = 0;
}

}  // namespace quodex
