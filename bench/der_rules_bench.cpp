// What the viewer's DER checks cost: the walk over every item of each file
// given (a million-entry CRL from make_crl, a directory of certificates),
// with the findings counted by clause.
//
//   der_rules_bench FILE... [--config Varnel.cfg]
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "bench/bench_clock.h"
#include "model/der_rules.h"
#include "model/engine_run.h"
#include "model/field_names.h"

using bench::Clock;
using bench::ms_since;

int main(int argc, char **argv) {
    std::vector<std::string> files;
    QString config = QStringLiteral("Varnel.cfg");
    for (int k = 1; k < argc; ++k) {
        if (std::string(argv[k]) == "--config" && k + 1 < argc)
            config = QString::fromLocal8Bit(argv[++k]);
        else
            files.push_back(argv[k]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: der_rules_bench FILE... [--config Varnel.cfg]\n");
        return 2;
    }
    std::size_t items = 0;
    double total = 0;
    std::map<std::string, std::size_t> by_clause;
    for (const std::string &file : files) {
        const varnel::LoadResult r =
            varnel::run_load(QString::fromLocal8Bit(file.c_str()), false, config, QByteArray());
        if (r.status != varnel::LoadResult::ok) continue;
        const varnel::FieldNames names(r.dump, r.bytes);
        const auto t = Clock::now();
        const std::vector<varnel::DerFinding> found = varnel::check_der_rules(r.dump, names);
        total += ms_since(t);
        items += r.dump.size();
        for (const varnel::DerFinding &f : found) {
            ++by_clause[std::string(varnel::der_rule_clause(f.rule))];
            if (files.size() > 1)
                std::printf("%s: X.690 %s at offset %u\n", file.c_str(),
                            std::string(varnel::der_rule_clause(f.rule)).c_str(),
                            static_cast<std::uint32_t>(r.dump.record(f.node).offset));
        }
    }
    std::printf("DER checks: %zu files, %zu items, %.0f ms (%.0f ns per item)\n", files.size(),
                items, total, items ? total * 1e6 / double(items) : 0.0);
    for (const auto &[clause, n] : by_clause) std::printf("  X.690 %s: %zu\n", clause.c_str(), n);
    return 0;
}
