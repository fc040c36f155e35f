// Times the OID configuration: reading the default file as a viewer run does
// (twice: explicit and default), and looking up identifiers as a large CRL
// carries them, through the index and through a walk of the list (timed on
// the first 100,000 lookups of a workload).
//
// Usage: oid_lookup_bench [config [der-file]]
//   config    defaults to oidconfig/Varnel.cfg of the source tree
//   der-file  a DER file (e.g. a large CRL); its identifiers, in order, are
//             the lookup workload. Without one, a CRL of 1,000,000 entries is
//             modelled: a reasonCode extension on every entry and an
//             invalidityDate on every fourth.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "oidconfig/oidconfig.h"

using namespace quodex;

namespace {

using Clock = std::chrono::steady_clock;
using Oid = std::vector<unsigned char>;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The list walk the index replaces: length test, then one octet, then all.
const OidEntry *walk_table(const unsigned char *content, int n) {
    for (const OidEntry *e = oid_table; e != nullptr; e = e->next) {
        if (e->encoding_length - 2 == n && e->encoding[3] == content[1] &&
            std::memcmp(e->encoding + 2, content, n) == 0) {
            return e;
        }
    }
    return nullptr;
}

// Every OBJECT IDENTIFIER of a DER encoding, in order, descending into
// constructed items and into OCTET/BIT STRINGs that hold a SEQUENCE.
void collect(const std::vector<unsigned char> &d, std::size_t pos, std::size_t end,
             std::vector<Oid> &out) {
    while (pos < end) {
        const unsigned char tag = d[pos++];
        if ((tag & 0x1F) == 0x1F) {
            while (pos < end && (d[pos] & 0x80)) pos++;
            pos++;
        }
        if (pos >= end) return;
        std::size_t length = d[pos++];
        if (length & 0x80) {
            const std::size_t count = length & 0x7F;
            if (count == 0 || count > 4 || pos + count > end) return;
            length = 0;
            for (std::size_t i = 0; i < count; i++) length = length << 8 | d[pos++];
        }
        if (length > end - pos) return;
        const std::size_t content = pos, stop = pos + length;
        if (tag == 0x06 && length >= 3 && length < 40) {
            out.emplace_back(d.begin() + content, d.begin() + stop);
        } else if (tag & 0x20) {
            collect(d, content, stop, out);
        } else if ((tag == 0x04 || tag == 0x03) && length > 1) {
            const std::size_t inner = content + (tag == 0x03 ? 1 : 0);
            if (d[inner] == 0x30) collect(d, inner, stop, out);
        }
        pos = stop;
    }
}

std::vector<Oid> modelled_crl(int entries) {
    const Oid sha256_rsa = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B};
    const Oid country = {0x55, 0x04, 0x06}, organization = {0x55, 0x04, 0x0A},
              common_name = {0x55, 0x04, 0x03}, authority_key_id = {0x55, 0x1D, 0x23},
              crl_number = {0x55, 0x1D, 0x14}, reason = {0x55, 0x1D, 0x15},
              invalidity = {0x55, 0x1D, 0x18};
    std::vector<Oid> oids = {sha256_rsa, country, organization, common_name};
    for (int i = 0; i < entries; i++) {
        oids.push_back(reason);
        if (i % 4 == 0) oids.push_back(invalidity);
    }
    for (const Oid &o : {authority_key_id, crl_number, sha256_rsa}) oids.push_back(o);
    return oids;
}

int read_default_twice(const char *path) {
    if (!read_config(path, config_explicit).go_on || !read_config(path, config_default).go_on) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 0;
    }
    int n = 0;
    for (const OidEntry *e = oid_table; e != nullptr; e = e->next) n++;
    return n;
}

template <typename Lookup>
double time_lookups(const std::vector<Oid> &oids, Lookup lookup, std::size_t &named) {
    const Clock::time_point t0 = Clock::now();
    named = 0;
    for (const Oid &o : oids) named += lookup(o.data(), static_cast<int>(o.size())) != nullptr;
    return seconds_since(t0);
}

}  // namespace

int main(int argc, char **argv) {
    const std::string config =
        argc > 1 ? argv[1]
                 : (std::filesystem::path(__FILE__).parent_path() / "../oidconfig/Varnel.cfg")
                       .lexically_normal()
                       .string();

    // Reading: as a viewer run does, the same file twice.
    const int rounds = 20;
    int entries = 0;
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < rounds; i++) {
        free_oid_table();
        entries = read_default_twice(config.c_str());
        if (entries == 0) return 1;
    }
    const double read_ms = seconds_since(t0) * 1000 / rounds;
    std::printf("configuration: %s\n", config.c_str());
    std::printf("read twice (explicit + default): %d entries, %.2f ms per run\n", entries, read_ms);

    std::vector<Oid> oids;
    std::string workload;
    if (argc > 2) {
        std::ifstream f(argv[2], std::ios::binary);
        const std::vector<unsigned char> der{std::istreambuf_iterator<char>(f), {}};
        collect(der, 0, der.size(), oids);
        workload = std::string("identifiers of ") + argv[2];
    } else {
        oids = modelled_crl(1000000);
        workload = "modelled CRL of 1,000,000 entries";
    }
    // Every identifier of the table once, and as many that it lacks.
    std::vector<Oid> mixed;
    for (const OidEntry *e = oid_table; e != nullptr; e = e->next) {
        if (e->encoding_length < 5) continue;  // the printer asks for 3 octets or more
        mixed.emplace_back(e->encoding + 2, e->encoding + e->encoding_length);
        Oid absent = mixed.back();
        absent.back() ^= 0x40;
        mixed.push_back(absent);
    }

    const struct {
        const char *name;
        const std::vector<Oid> *oids;
        int repeat;
    } workloads[] = {{workload.c_str(), &oids, 1},
                     {"table identifiers and near misses", &mixed, 20}};
    for (const auto &w : workloads) {
        std::vector<Oid> run;
        for (int i = 0; i < w.repeat; i++) run.insert(run.end(), w.oids->begin(), w.oids->end());
        // The walk is timed on a sample of the run; its total is extrapolated.
        const std::vector<Oid> sample(run.begin(),
                                      run.begin() + std::min<std::size_t>(run.size(), 100000));
        for (const Oid &o : sample) {
            if (find_oid_entry(o.data(), static_cast<int>(o.size())) !=
                walk_table(o.data(), static_cast<int>(o.size()))) {
                std::fprintf(stderr, "index and walk disagree\n");
                return 1;
            }
        }
        std::size_t named_index = 0, named_walk = 0;
        const double index_s = time_lookups(run, find_oid_entry, named_index);
        const double walk_ns = time_lookups(sample, walk_table, named_walk) * 1e9 / sample.size();
        const double index_ns = index_s * 1e9 / run.size();
        std::printf("%s: %zu lookups, %zu named\n", w.name, run.size(), named_index);
        std::printf("  index: %8.3f s        %8.1f ns/lookup\n", index_s, index_ns);
        std::printf("  walk:  %8.3f s (est.) %8.1f ns/lookup  (%.0f times slower)\n",
                    walk_ns * run.size() / 1e9, walk_ns, walk_ns / index_ns);
    }
    free_oid_table();
    return 0;
}
