// What the field names cost on a large file: the viewer's load of a CRL,
// then the names the tree asks for at first paint, the binding of an entry
// far down, and searches by field name that walk the whole file.
//
//   field_names_bench FILE.der [--config Varnel.cfg]
#include <chrono>
#include <cstdio>
#include <string>

#include <QByteArray>
#include <QString>

#include "bench/bench_clock.h"
#include "model/engine_run.h"
#include "model/field_names.h"
#include "model/item_search.h"

using bench::Clock;
using bench::ms_since;

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: field_names_bench FILE.der [--config Varnel.cfg]\n");
        return 2;
    }
    const QString config = argc > 3 && std::string(argv[2]) == "--config"
                               ? QString::fromLocal8Bit(argv[3])
                               : QStringLiteral("Varnel.cfg");
    auto t = Clock::now();
    const varnel::LoadResult r =
        varnel::run_load(QString::fromLocal8Bit(argv[1]), false, config, QByteArray());
    std::printf("load (engine run, dump read): %.0f ms, %zu items\n", ms_since(t), r.dump.size());
    if (r.status != varnel::LoadResult::ok) return 1;
    const varnel::DumpStore &store = r.dump;

    t = Clock::now();
    const varnel::FieldNames names(store, r.bytes);
    std::printf("field names made (definitions read once): %.1f ms\n", ms_since(t));

    // The first rows of the tree with the first top-level item expanded.
    t = Clock::now();
    std::size_t named = 0;
    for (varnel::DumpStore::NodeId id = 0; id < 2000 && id < store.size(); ++id)
        named += !names.fieldName(id).empty();
    std::printf("first 2000 items named: %.1f ms (%zu with a field name)\n", ms_since(t), named);

    t = Clock::now();
    const auto last = static_cast<varnel::DumpStore::NodeId>(store.size() - 1);
    const std::string last_name = names.fieldName(last);
    std::printf("last item named: %.3f ms (\"%s\")\n", ms_since(t), last_name.c_str());

    for (const char *query : {"crlExtensions", "notAfter", "no such name"}) {
        const varnel::ItemSearch search(query);
        t = Clock::now();
        const auto hit = search.find(store, varnel::DumpStore::kNoNode, true, &names);
        std::printf("search \"%s\" from the start: %.0f ms (%s)\n", query, ms_since(t),
                    hit == varnel::DumpStore::kNoNode ? "not found" : "found");
    }
    return 0;
}
