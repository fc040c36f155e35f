// Fuzz target: the configuration reader over arbitrary files.
//
// The bytes are read as an explicit configuration file, then once more in
// default mode (so attribute lines at the start attach to the first file's
// last entry). Every entry in the table must then be found by its own content
// octets (or by an earlier described entry with the same octets), and the
// table must be empty after its release.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/scratch_dir.h"
#include "oidconfig/oidconfig.h"

namespace {

struct Scratch : ScratchDir {
    std::string config = dir + "/fuzz.cfg";
    Scratch() : ScratchDir("config") {}
};

Scratch &scratch() {
    static Scratch s;
    return s;
}

void check_lookups() {
    using namespace quodex;
    // commonName and rsaEncryption: present in most inputs derived from real files.
    static const unsigned char common_name[] = {0x55, 0x04, 0x03};
    static const unsigned char rsa[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
    find_oid_entry(common_name, sizeof common_name);
    find_oid_entry(rsa, sizeof rsa);

    for (const OidEntry *e = oid_table; e != nullptr; e = e->next) {
        if (e->encoding_length < 0 || e->encoding_length > static_cast<int>(sizeof e->encoding))
            std::abort();
        const int n = e->encoding_length - 2;
        // The printer never asks for fewer content octets; an entry without a
        // description is never the answer.
        if (n < 3 || e->description == nullptr) continue;
        const OidEntry *found = find_oid_entry(e->encoding + 2, n);
        if (found == nullptr || found->encoding_length != e->encoding_length ||
            std::memcmp(found->encoding + 2, e->encoding + 2, n) != 0)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Scratch &s = scratch();
    std::FILE *f = std::fopen(s.config.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // The file exists: no read may count an error.
    int errors = 0;
    const quodex::ConfigOutcome first =
        quodex::read_config(s.config.c_str(), quodex::config_explicit);
    errors += first.errors;
    if (first.go_on) errors += quodex::read_config(s.config.c_str(), quodex::config_default).errors;
    check_lookups();
    quodex::free_oid_table();
    if (quodex::oid_table != nullptr || errors != 0) std::abort();
    return 0;
}
