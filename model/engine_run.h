// One window-free document load: the file read once, its form recognised
// (DER/BER, PEM blocks, bare base64, hex text), every block dumped by one
// engine Session from memory, and the dumps put together into one store over
// the decoded bytes of all blocks, one block after the other.
//
// The tree it makes: for PEM input one top-level item per block, labelled
// with its armour label and number ("CERTIFICATE 2/3"), holding the block's
// items; for the other forms the items themselves at the top. What the
// engine cannot show as items becomes an item of its own with an "Error: "
// line, so that it is a problem row: octets after the last complete item
// ("trailing data"), a block's armour or decoding fault.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/dump_store.h"
#include "model/input_prep.h"
#include "model/load_control.h"

namespace varnel {

// Largest input a load reads. Items and offsets are kept as 32-bit numbers,
// and a load holds the file, the decoded bytes and the dump in memory.
inline constexpr std::int64_t kMaxInputBytes = std::int64_t{1} << 30;  // 1 GiB

// Label of the item that holds the octets after the last complete item.
inline constexpr const char *kTrailingDataLabel = "trailing data";
// Suffix of the label of an encrypted PEM block ("RSA PRIVATE KEY 1/1 (encrypted)").
inline constexpr const char *kEncryptedSuffix = " (encrypted)";

// Where one input block went: its octets are bytes[base, base + size) of the
// load's bytes.
struct LoadedBlock {
    std::string name;  // block_name(): "CERTIFICATE 2/3", "DER", "base64", ...
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    bool encrypted = false;
    std::vector<PemHeader> headers;
    std::vector<InputProblem> problems;
};

struct LoadResult {
    enum Status {
        ok,                    // the dump has at least one item: show it
        cannot_open_file,      // the file could not be opened or read (system_error)
        not_regular_file,      // a FIFO, a device, a socket: never read
        too_large,             // file_size is over kMaxInputBytes: never read
        not_asn1,              // text in which nothing was recognised (hint)
        out_of_memory,         // an allocation failed during the load
        working_files_failed,  // the private directory or a working file could not be made
        write_failed,          // the dump could not be written (system_error; ENOSPC: disk full)
        no_dump,               // the configuration stopped the engine: no dump at all
        no_items,              // the dump holds no record line (e.g. an empty file)
        cancelled,             // the control's cancel flag stopped the load
    };
    Status status = cannot_open_file;
    int system_error = 0;        // errno value for cannot_open_file and write_failed
    std::int64_t file_size = 0;  // the file's size (too_large)
    std::string hint;            // not_asn1: what the text looks like ("text: <first line>")

    // How the file held its data, and its blocks in file order (their
    // octets are in `bytes`, not here).
    InputForm form = InputForm::empty;
    std::string form_name;  // form_name(): "DER", "PEM, 3 blocks", "base64", ...
    std::vector<LoadedBlock> blocks;

    bool text = false;  // the file was text and `bytes` are its decoded octets
    std::string bytes;  // what the engine read: every block's octets; dump offsets refer to these
    // The file as read when `text` is set (it differs from `bytes`); empty
    // otherwise, the file then being `bytes` itself.
    std::string file_bytes;
    DumpStore dump;                     // empty unless status is ok
    long errors = 0;                    // errors found: the engine's and the input's
    long warnings = 0;                  // the engine's warnings
    bool used_embedded_config = false;  // the current directory held no readable config
    // The dump reached the load's bound (dump_bound()) and the load stopped:
    // what was dumped until then is shown; stop_reason says so ("stopped
    // after N items: ...").
    bool partial = false;
    std::string stop_reason;
};

// The most dump one load may write and hold for an input of `input_size`
// octets: 64 MiB plus 64 times the input (a DER certificate makes about 6
// times its size, a run of NULLs 31 times). A disk that fills up first
// fails the load as write_failed.
std::int64_t dump_bound(std::int64_t input_size);
// Replaces the bound for the tests (0: the computed one again).
void set_dump_bound_for_tests(std::int64_t bytes);

// Loads one document. `current_dir_config` names the configuration in the
// current directory (quodex::CONFIG_FILE_NAME there); when it cannot be read,
// `embedded_default_config` is written into the private working directory and named instead. The
// working directory is removed before returning, whatever happened.
// `control`, when given, may be used from another thread while the load
// runs: cancel stops it, done/total tell how far it got.
// Safe to call from a worker thread (one load at a time in the process: the
// engine's state is process-wide).
LoadResult run_load(const QString &path, bool encapsulation_on, const QString &current_dir_config,
                    const QByteArray &embedded_default_config, LoadControl *control = nullptr);

// The same for bytes that come from elsewhere (the clipboard, a drop): they
// are recognised and dumped as a file's bytes would be.
LoadResult run_load_bytes(std::string bytes, bool encapsulation_on,
                          const QString &current_dir_config,
                          const QByteArray &embedded_default_config,
                          LoadControl *control = nullptr);

// One piece of bytes dumped from memory after a load (the content of an
// item that holds an encoding).
struct PieceDump {
    bool done = false;  // the engine went through the whole piece
    std::string dump;   // its dump text; offsets count from the piece's start
    long errors = 0;
    long warnings = 0;
    long items = 0;                // top-level items
    long long trailing_count = 0;  // octets after the last complete item
    // Whole, clean BER: at least one item, no errors, nothing left over.
    bool clean() const { return done && items > 0 && errors == 0 && trailing_count == 0; }
};

// Dumps each piece (every top-level item; encapsulated data guessed as the
// switch says) with one reading of the configuration, chosen as run_load
// chooses it. The engine runs one dump at a time in the process: with
// `wait` false, nothing is dumped and false is returned at once while
// another load holds it; otherwise false only when the working files could
// not be made.
bool dump_pieces(const std::vector<std::string_view> &pieces, bool encapsulation_on,
                 const QString &current_dir_config, const QByteArray &embedded_default_config,
                 bool wait, std::vector<PieceDump> &out);

// Why a load shows nothing, in English for the console ("No such file or
// directory", "too large: 2147483648 bytes, the limit is 1073741824 bytes",
// ...); empty for ok.
std::string failure_text(const LoadResult &result);

}  // namespace varnel
