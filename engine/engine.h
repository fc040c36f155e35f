// Public entry of the quodex dump engine.
//
// Two ways in: engine_main, the console program's run over an argument
// vector, and a Session for programs that dump many inputs: it reads the OID
// configuration once, then dumps inputs (files or memory blocks, whole or a
// byte range, every top-level item) with a cancel flag and a progress count
// that another thread may use. The engine's state is process-wide: one run at
// a time in the process, and at most one Session alive (no engine_main
// meanwhile). A run may take place on any one thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace quodex {

// Runs the engine over an argument vector shaped like a command line and
// returns the run's error count. Not re-entrant: one run at a time.
long engine_main(int argc, const char *const *argv);

// Writes the usage text to standard output.
void print_usage();

// What one Session::run reads and where its dump goes.
struct DumpRequest {
    // The input: `size` octets at `data` when data is not null (not copied;
    // they must stay unchanged during the run), else the file `input_path`.
    const unsigned char *data = nullptr;
    std::size_t size = 0;
    std::string input_path;

    // The range: `length` octets from octet `start` of the input (-1: to its
    // end). Offsets in the dump and in DumpOutcome count from `start`.
    long long start = 0;
    long long length = -1;

    // true: every top-level item of the range, one after the other; octets
    // after the last complete item are reported in DumpOutcome, not dumped.
    // false: the first item only, as the console program dumps it (with its
    // "Further data follows" warning when start is 0).
    bool every_item = true;
    // false: contents of OCTET STRING and BIT STRING items are not decoded as
    // nested items (the console's option -e).
    bool decode_encapsulated = true;

    // The dump goes into the file `dump_path` (created or truncated), or,
    // when that is empty, to `dump_file` (left open; flushed).
    std::string dump_path;
    std::FILE *dump_file = nullptr;

    // Another thread may set *cancel: the run stops at the next item.
    const std::atomic<bool> *cancel = nullptr;
    // Octets of the range done, stored at every item; another thread may read it.
    std::atomic<long long> *progress = nullptr;
};

struct DumpOutcome {
    enum Status {
        done,               // the range was dumped
        cancelled,          // *cancel was set; the dump holds what was done until then
        cannot_open_input,  // system_error says why
        cannot_read_input,  // the input opened but could not be read (a directory)
        cannot_open_dump,   // system_error says why
        write_failed,       // the dump could not be written whole (system_error: ENOSPC: disk full)
    };
    Status status = done;
    int system_error = 0;  // errno value for the failures above, else 0
    long errors = 0;       // errors found in the data
    long warnings = 0;
    long items = 0;  // top-level items dumped (after a cancel, the last one may be cut short)
    // Octets after the last complete top-level item (every_item runs, and
    // first-item runs): their offset from `start`, and how many (0: none).
    long long trailing_offset = 0;
    long long trailing_count = 0;
};

// The OID configuration read once, and runs that use it.
class Session {
  public:
    // Reads each of `config_files` as the console's option c does (in order,
    // entries of earlier files first), then, when `default_search` is set,
    // the default configuration that the console finds from `program_name`.
    // The reader's messages go to standard output as in a console run.
    Session(const std::vector<std::string> &config_files, bool default_search,
            const char *program_name = "");
    ~Session();  // releases the OID table
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // false: a configuration file stopped the reading (runs still work, with
    // the entries read so far).
    bool config_ok() const { return config_ok_; }
    // Errors the configuration reading counted (a named file that cannot be
    // opened).
    long config_errors() const { return config_errors_; }

    // One dump. The persistent console settings (options a, h, t, ...) keep
    // the values they have in the process; a Session never changes them.
    DumpOutcome run(const DumpRequest &request);

  private:
    bool config_ok_ = true;
    long config_errors_ = 0;
};

}  // namespace quodex
