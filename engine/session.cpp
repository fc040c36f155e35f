// Library entry: a Session reads the OID configuration once and dumps
// inputs from files or memory, a byte range at a time, every top-level item.
#include <cerrno>
#include <cstdio>
#include <memory>

#include "engine/engine.h"
#include "engine/state.h"
#include "oidconfig/oidconfig.h"

namespace quodex {

namespace {

constexpr int CONSTRUCTED = 0x20;

// The size of what a file holds from its current offset on, or -1 when it
// cannot be told (a pipe). The offset is unchanged.
long long octets_left(std::FILE *file) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end < here ? -1 : end - here;
}

// Whether the octets at the position start another top-level item: a
// complete header, not end-of-contents octets (padding), and a definite
// length that ends within the range, or the indefinite form of a
// constructed item (X.690 8.1.3.6.1). The position is unchanged.
bool next_item_fits(Input &in, long long range_size) {
    const long at = in.position();
    ItemHeader h;
    const int status = read_item_header(in, h);
    const long after = in.position();
    in.rewind_to(at);
    if (status != 1) return false;
    if (h.header[0] == 0x00) return false;
    if (h.indefinite) return (h.id & CONSTRUCTED) != 0;
    if (h.length < 0) return false;
    return range_size < 0 || after + static_cast<long long>(h.length) <= range_size;
}

// Dumps the top-level items of the range one after the other, until the
// range ends, a cancel or write failure stops the walk, or what follows is
// not an item. Returns the number of items dumped.
long walk_every_item(Input &in, long long range_size) {
    long items = 0;
    while (!run_stopping()) {
        const long at = in.position();
        unsigned char octet;
        if (in.peek(&octet, 1) == 0) break;
        if (items > 0 && !next_item_fits(in, range_size)) break;
        walk_items(in, 0, TOP_LEVEL_LENGTH, 0, true);
        if (in.position() == at) break;  // nothing taken: text, not an encoding
        ++items;
    }
    return items;
}

// Octets from the position to the end of an input of unknown size; the
// position moves there.
long long count_rest(Input &in) {
    long long count = 0;
    for (long step; (step = in.skip(1L << 30)) > 0;) count += step;
    return count;
}

// Ends the run's dump: a file named by the request is closed, a stream
// handed in stays open.
void end_dump(const DumpRequest &request) {
    if (!request.dump_path.empty()) {
        close_dump_stream();
        return;
    }
    Output *out = dump_out();
    if (out != nullptr) {
        out->flush();
        if (dump_write_error == 0) dump_write_error = out->error();
        out->attach(nullptr);
    }
    dump_stream = nullptr;
}

}  // namespace

Session::Session(const std::vector<std::string> &config_files, bool default_search,
                 const char *program_name) {
    free_oid_table();
    for (const std::string &path : config_files) {
        const ConfigOutcome outcome = read_config(path.c_str(), config_explicit);
        config_errors_ += outcome.errors;
        if (!outcome.go_on) {
            config_ok_ = false;
            return;
        }
    }
    if (!default_search) return;
    const std::string path = find_config_file(program_name != nullptr ? program_name : "");
    const ConfigOutcome outcome = read_config(path.c_str(), config_default);
    config_errors_ += outcome.errors;
    config_ok_ = outcome.go_on;
}

Session::~Session() {
    free_oid_table();
}

DumpOutcome Session::run(const DumpRequest &request) {
    DumpOutcome outcome;
    const long long start = request.start > 0 ? request.start : 0;

    // The input, positioned at the start of the range.
    auto in = std::make_unique<Input>();
    std::FILE *file = nullptr;
    long long range_size = -1;
    if (request.data != nullptr) {
        const std::size_t skipped = static_cast<unsigned long long>(start) < request.size
                                        ? static_cast<std::size_t>(start)
                                        : request.size;
        in->attach_memory(request.data + skipped, request.size - skipped);
        range_size = static_cast<long long>(request.size - skipped);
    } else {
        file = std::fopen(request.input_path.c_str(), "rb");
        if (file == nullptr) {
            outcome.status = DumpOutcome::cannot_open_input;
            outcome.system_error = errno;
            return outcome;
        }
        if (start > 0 && std::fseek(file, static_cast<long>(start), SEEK_SET) != 0) {
            for (long long i = 0; i < start && std::getc(file) != EOF; ++i) {
            }
        }
        in->attach_file(file);
        range_size = octets_left(file);
    }
    if (request.length >= 0) {
        in->set_limit(static_cast<long>(request.length));
        if (range_size < 0 || request.length < range_size) range_size = request.length;
    }

    std::FILE *dump = request.dump_file;
    if (!request.dump_path.empty()) dump = std::fopen(request.dump_path.c_str(), "w");
    if (dump == nullptr) {
        outcome.status = DumpOutcome::cannot_open_dump;
        outcome.system_error = request.dump_path.empty() ? EINVAL : errno;
        if (file != nullptr) std::fclose(file);
        return outcome;
    }

    begin_run(dump);
    decode_encapsulated = request.decode_encapsulated ? 1 : 0;
    cancel_request = request.cancel;
    progress_octets = request.progress;

    unsigned char first;
    long end_of_items = 0;
    if (in->peek(&first, 1) == 0 && in->read_error() != 0) {
        outcome.status = DumpOutcome::cannot_read_input;
        outcome.system_error = in->read_error();
    } else if (request.every_item) {
        outcome.items = walk_every_item(*in, range_size);
        end_of_items = in->position();
    } else if (range_size != 0) {
        walk_items(*in, 0, TOP_LEVEL_LENGTH, 0, true);
        end_of_items = in->position();
        outcome.items = end_of_items > 0 ? 1 : 0;
        if (start == 0 && !unseekable_input) check_trailing_data(*in);
    }
    const bool cancelled = request.cancel != nullptr && request.cancel->load();
    if (outcome.status == DumpOutcome::done && !cancelled && !run_stopping()) {
        outcome.trailing_offset = end_of_items;
        outcome.trailing_count = range_size >= 0
                                     ? (range_size > end_of_items ? range_size - end_of_items : 0)
                                     : in->position() - end_of_items + count_rest(*in);
    }
    if (request.progress != nullptr) request.progress->store(in->position());

    end_dump(request);
    if (file != nullptr) std::fclose(file);
    cancel_request = nullptr;
    progress_octets = nullptr;

    outcome.errors = error_count;
    outcome.warnings = warning_count;
    if (dump_write_error != 0) {
        outcome.status = DumpOutcome::write_failed;
        outcome.system_error = dump_write_error;
    } else if (cancelled && outcome.status == DumpOutcome::done) {
        outcome.status = DumpOutcome::cancelled;
    }
    return outcome;
}

}  // namespace quodex
