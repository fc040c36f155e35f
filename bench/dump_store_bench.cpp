// Loading the dump of a large CRL into the viewer's dump store, and the
// offset search a caret move runs.
//
//   dump_store_bench [entries]         synthetic CRL dump (default 1000000 entries)
//   dump_store_bench --dump FILE       a dump written by quodex -f
//   dump_store_bench --crl FILE.der [--config Varnel.cfg]
//                                      the viewer's whole load (engine run and
//                                      dump read) against the engine alone
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "bench/bench_clock.h"
#include "bench/proc_memory.h"
#include "engine/engine.h"
#include "model/dump_store.h"
#include "model/engine_run.h"

namespace {

using bench::Clock;
using bench::ms_since;
using bench::ResetPeak;
using bench::StatusKb;

// The dump quodex writes for a CRL with `entries` revoked certificates, each
// a SEQUENCE of a 16-octet serial number and a revocation time.
std::string synthetic_crl_dump(long entries) {
    std::string out;
    out.reserve(static_cast<std::size_t>(entries) * 120 + 1024);
    const long entry_size = 2 + 18 + 15;
    const long list_content = entries * entry_size;
    const long list_header = 2 + 4;
    const long tbs_content = 3 + 15 + 30 + 15 + 15 + list_header + list_content;
    char line[160];
    auto put = [&](const char *fmt, auto... args) {
        const int n = std::snprintf(line, sizeof line, fmt, args...);
        out.append(line, static_cast<std::size_t>(n));
    };
    put("^0 0 4 %ld : SEQUENCE\n", tbs_content + 4 + 15 + 262);
    put("^1 4 4 %ld : SEQUENCE\n", tbs_content);
    put("^2 8 2 1 : INTEGER\n1\n");
    put("^2 11 2 13 : SEQUENCE\n^3 13 2 9 : OBJECT_IDENTIFIER\n"
        "sha256WithRSAEncryption (1 2 840 113549 1 1 11)\n(PKCS #1)\n^3 24 2 0 : NULL\n");
    put("^2 26 2 28 : SEQUENCE\n^3 28 2 26 : SET\n^4 30 2 24 : SEQUENCE\n"
        "^5 32 2 3 : OBJECT_IDENTIFIER\ncommonName (2 5 4 3)\n(X.520 attribute type)\n"
        "^5 37 2 17 : UTF8String\nBenchmark test CA\n");
    put("^2 56 2 13 : UTCTime\n2026-12-13 01:00:00 GMT\n");
    put("^2 71 2 13 : UTCTime\n2027-01-12 01:00:00 GMT\n");
    long offset = 86;
    put("^2 %ld 4 %ld : SEQUENCE\n", offset, list_content);
    offset += list_header - 2;
    for (long i = 0; i < entries; ++i) {
        put("^3 %ld 2 %ld : SEQUENCE\n", offset, entry_size - 2);
        put("^4 %ld 2 16 : INTEGER\n", offset + 2);
        put("%02lX %02lX %02lX %02lX 3B 01 31 54 5B 22 DD D9 41 31 16 8A\n", i >> 24 & 255,
            i >> 16 & 255, i >> 8 & 255, i & 255);
        put("^4 %ld 2 13 : UTCTime\n2026-11-30 12:00:00 GMT\n", offset + 20);
        offset += entry_size;
    }
    put("^1 %ld 2 13 : SEQUENCE\n^2 %ld 2 9 : OBJECT_IDENTIFIER\n", offset, offset + 2);
    put("sha256WithRSAEncryption (1 2 840 113549 1 1 11)\n(PKCS #1)\n");
    put("^1 %ld 4 257 : BIT_STRING\n", offset + 15);
    for (int row = 0; row < 16; ++row) put("AB CD EF 01 23 45 67 89 AB CD EF 01 23 45 67 89\n");
    return out;
}

void measure_store(const std::string &dump_path) {
    std::FILE *f = std::fopen(dump_path.c_str(), "rb");
    if (!f) {
        std::perror(dump_path.c_str());
        std::exit(1);
    }
    std::fseek(f, 0, SEEK_END);
    const double dump_mb = static_cast<double>(std::ftell(f)) / 1e6;
    std::fclose(f);

    const long rss_before = StatusKb("VmRSS:");
    ResetPeak();
    varnel::DumpStore store;
    const auto t0 = Clock::now();
    if (!store.load_file(dump_path)) {
        std::fprintf(stderr, "cannot read %s\n", dump_path.c_str());
        std::exit(1);
    }
    const double load_ms = ms_since(t0);
    const long peak = StatusKb("VmHWM:");
    std::printf("dump: %.1f MB, %zu items, %zu top-level\n", dump_mb, store.size(),
                store.top_level_count());
    std::printf("load: %.0f ms; store %.1f MB (%.2fx the dump); peak growth %.1f MB (%.2fx)\n",
                load_ms, static_cast<double>(store.memory_used()) / 1e6,
                static_cast<double>(store.memory_used()) / 1e6 / dump_mb,
                static_cast<double>(peak - rss_before) / 1e3,
                static_cast<double>(peak - rss_before) / 1e3 / dump_mb);

    // Caret moves: offsets inside the first, middle and last child of the
    // widest item, and one past the first top-level item.
    const varnel::DumpStore::NodeId root = store.top_level(0);
    varnel::DumpStore::NodeId widest = root;
    for (varnel::DumpStore::NodeId id = 0; id < store.size(); ++id)
        if (store.child_count(id) > store.child_count(widest)) widest = id;
    std::vector<std::uint64_t> offsets;
    const std::size_t n = store.child_count(widest);
    for (std::size_t k : {std::size_t{0}, n / 2, n ? n - 1 : 0}) {
        const auto &r = store.record(store.child(widest, k));
        offsets.push_back(static_cast<std::uint32_t>(r.offset) + r.header_length + 1);
    }
    const auto &top = store.record(root);
    offsets.push_back(static_cast<std::uint32_t>(top.offset) + top.header_length +
                      static_cast<std::uint32_t>(top.content_length));
    for (std::uint64_t offset : offsets) {
        constexpr int kRuns = 1000;
        varnel::DumpStore::NodeId found = varnel::DumpStore::kNoNode;
        const auto t = Clock::now();
        for (int i = 0; i < kRuns; ++i) found = store.find_innermost(root, offset);
        const double us = ms_since(t) * 1000.0 / kRuns;
        std::printf(
            "find_innermost(%llu): %.2f us -> %s\n", static_cast<unsigned long long>(offset), us,
            found == varnel::DumpStore::kNoNode ? "none" : std::string(store.label(found)).c_str());
    }
}

void measure_load(const QString &crl, const QString &config) {
    // The engine alone, writing its dump to a file.
    const QString dump = QDir::temp().filePath(QStringLiteral("dump_store_bench.dump"));
    const std::string c = "-c" + QFile::encodeName(config).toStdString();
    const std::string d = "-f" + QFile::encodeName(dump).toStdString();
    const std::string in = QFile::encodeName(crl).toStdString();
    const char *argv[] = {"", c.c_str(), d.c_str(), "-e", in.c_str(), nullptr};
    auto t = Clock::now();
    quodex::engine_main(5, argv);
    const double engine_ms = ms_since(t);
    QFile::remove(dump);

    const long rss_before = StatusKb("VmRSS:");
    ResetPeak();
    t = Clock::now();
    const varnel::LoadResult r = varnel::run_load(crl, false, config, QByteArray());
    const double load_ms = ms_since(t);
    const long peak = StatusKb("VmHWM:");
    std::printf(
        "engine alone: %.0f ms; whole load: %.0f ms (%.2fx); status %d, %zu items, "
        "%ld errors; peak growth %.1f MB\n",
        engine_ms, load_ms, load_ms / engine_ms, static_cast<int>(r.status), r.dump.size(),
        r.errors, static_cast<double>(peak - rss_before) / 1e3);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--dump") == 0) {
        measure_store(argv[2]);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--crl") == 0) {
        QString config = QStringLiteral("Varnel.cfg");
        if (argc >= 5 && std::strcmp(argv[3], "--config") == 0)
            config = QString::fromLocal8Bit(argv[4]);
        measure_load(QString::fromLocal8Bit(argv[2]), config);
        return 0;
    }
    const long entries = argc >= 2 ? std::atol(argv[1]) : 1000000;
    const std::string path =
        QDir::temp().filePath(QStringLiteral("dump_store_bench.synthetic")).toStdString();
    {
        const std::string text = synthetic_crl_dump(entries);
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
            std::perror(path.c_str());
            return 1;
        }
        std::fclose(f);
    }
    std::printf("synthetic CRL dump, %ld entries\n", entries);
    measure_store(path);
    std::remove(path.c_str());
    return 0;
}
