// Fuzz target: the dump engine over arbitrary input files.
//
// The first byte chooses the options of the run (one or two option sets from
// the table below); every byte after it is the input file. The dump goes to a
// scratch file through option f, and the default configuration is a small
// file beside a fake program path, so that object identifiers get names
// without reading the full configuration on every run. A run without errors
// must place every item's header inside the input. Then the library entry
// dumps the same octets from memory, every top-level item of a range chosen by
// the second byte: its items and trailing octets must account for the range.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/state.h"
#include "fuzz/scratch_dir.h"
#include "oidconfig/oidconfig.h"

namespace {

// A few well-known identifiers, one marked deprecated and one with a name long
// enough to be moved to its own line in narrow output.
constexpr const char kConfig[] =
    "# fuzz configuration\n"
    "OID = 1 2 840 113549 1 1 1\nComment = PKCS #1\nDescription = rsaEncryption\n\n"
    "OID = 1 2 840 113549 1 1 11\nComment = PKCS #1\nDescription = sha256WithRSAEncryption\n\n"
    "OID = 1 2 840 113549 1 7 1\nComment = PKCS #7\nDescription = data\n\n"
    "OID = 1 2 840 113549 1 7 2\nComment = PKCS #7\nDescription = signedData\n\n"
    "OID = 1 2 840 113549 1 7 7\nComment = PKCS #7 experimental\nDescription = dataWithAttributes\n"
    "Warning\n\n"
    "OID = 1 2 840 10045 2 1\nComment = ANSI X9.62 public key type\nDescription = ecPublicKey\n\n"
    "OID = 1 2 840 10045 3 1 7\nComment = ANSI X9.62 named elliptic curve\n"
    "Description = prime256v1\n\n"
    "OID = 2 5 4 3\nComment = X.520 DN component\nDescription = commonName\n\n"
    "OID = 2 5 4 6\nComment = X.520 DN component\nDescription = countryName\n\n"
    "OID = 2 5 4 10\nComment = X.520 DN component\nDescription = organizationName\n\n"
    "OID = 2 5 29 14\nComment = X.509 extension\nDescription = subjectKeyIdentifier\n\n"
    "OID = 2 5 29 15\nComment = X.509 extension\nDescription = keyUsage\n\n"
    "OID = 2 5 29 19\nComment = X.509 extension\nDescription = basicConstraints\n\n"
    "OID = 2 5 29 35\nComment = X.509 extension\nDescription = authorityKeyIdentifier\n\n"
    "OID = 1 3 6 1 4 1 311 60 2 1 3\nComment = Long name for narrow output\n"
    "Description = aVeryLongIdentifierNameThatDoesNotFitBesideItsArcsWhenTheOutputIsNarrow"
    "AndGoesOnForAWhileLonger\n\n";

struct Scratch : ScratchDir {
    std::string program = dir + "/quodex";  // argument [0]: the configuration search starts here
    std::string input = dir + "/input.der";
    std::string dump_option = "-f" + dir + "/dump.txt";

    Scratch() : ScratchDir("engine") {
        std::FILE *config = std::fopen((dir + "/Varnel.cfg").c_str(), "wb");
        if (config == nullptr) std::abort();
        std::fwrite(kConfig, 1, sizeof kConfig - 1, config);
        std::fclose(config);
    }
};

Scratch &scratch() {
    static Scratch s;
    return s;
}

constexpr int kOptionSets = 12;

// Appends option set `which`; the start offset takes its value from `value`.
// Returns the start offset it set, or 0.
long add_option_set(std::vector<std::string> &args, int which, std::uint8_t value) {
    static const char *const fixed[kOptionSets] = {nullptr, "-e", "-a", "-t",  "-g",   "-h",
                                                   "-hh",   "-r", "-u", "-m5", "-w40", nullptr};
    if (which == kOptionSets - 1) {
        args.push_back("-" + std::to_string(value % 64));
        return value % 64;
    }
    if (fixed[which] != nullptr) args.push_back(fixed[which]);
    return 0;
}

// In a run without errors every record line places its item's header inside
// the bytes that were read, so offsets have not drifted. (The content may
// claim more: an end-of-contents item, a NULL with content and the other
// items whose content is left unread are taken at their word, and the
// outermost walk does not report items that run past the first one.)
void check_record_ranges(const std::string &dump_path, long long available) {
    std::FILE *dump = std::fopen(dump_path.c_str(), "rb");
    if (dump == nullptr) return;
    char line[1024];
    bool line_start = true;
    while (std::fgets(line, sizeof line, dump) != nullptr) {
        const bool record = line_start && line[0] == '^';
        line_start = std::strchr(line, '\n') != nullptr;
        if (!record) continue;
        long long level, offset, header, content;
        if (std::sscanf(line, "^%lld %lld %lld %lld", &level, &offset, &header, &content) != 4)
            continue;
        if (offset < 0 || header < 2 || offset + header > available) {
            std::fprintf(stderr, "header outside the input of %lld octets: %s", available, line);
            std::abort();
        }
    }
    std::fclose(dump);
}

// Every top-level item of input[from ..], from memory.
void check_session_run(const Scratch &s, const std::uint8_t *input, std::size_t size,
                       std::uint8_t from) {
    static const std::uint8_t nothing = 0;
    quodex::Session session({}, false);
    quodex::DumpRequest request;
    request.data = size > 0 ? input : &nothing;
    request.size = size;
    request.start = size > 0 ? from % size : 0;
    request.dump_path = s.dump_option.substr(2);
    const quodex::DumpOutcome outcome = session.run(request);
    const long long range = static_cast<long long>(size) - request.start;
    if (outcome.status != quodex::DumpOutcome::done || outcome.items < 0 || outcome.errors < 0 ||
        outcome.trailing_offset < 0 || outcome.trailing_count < 0 ||
        outcome.trailing_offset + outcome.trailing_count != range ||
        (outcome.items == 0 && range > 0 && outcome.trailing_count != range))
        std::abort();
    if (quodex::dump_stream != nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    Scratch &s = scratch();

    std::FILE *input = std::fopen(s.input.c_str(), "wb");
    if (input == nullptr) std::abort();
    if (size > 1) std::fwrite(data + 1, 1, size - 1, input);
    std::fclose(input);

    const int choice = data[0];
    const std::uint8_t value = size > 1 ? data[1] : 0;
    std::vector<std::string> args{s.program, s.dump_option};
    long start = add_option_set(args, choice % kOptionSets, value);
    const int second = choice / kOptionSets;
    if (second < kOptionSets && second != choice % kOptionSets)
        start += add_option_set(args, second, value);
    args.push_back(s.input);

    std::vector<const char *> argv;
    for (const std::string &a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    quodex::reset_persistent_settings();
    const long errors = quodex::engine_main(static_cast<int>(args.size()), argv.data());

    // Every run, however it ends, closes its dump and releases its table.
    if (errors < 0 || quodex::dump_stream != nullptr || quodex::oid_table != nullptr) std::abort();
    if (errors == 0)
        check_record_ranges(s.dump_option.substr(2), static_cast<long long>(size) - 1 - start);
    check_session_run(s, data + 1, size - 1, value);
    return 0;
}
