// Inputs found by fuzzing that once broke the engine (sanitizer reports,
// unbounded output or runaway runs). Each row is the smallest input that
// showed the fault; the same bytes, behind the fuzzer's option byte, are kept
// in fuzz/regressions/engine/ for the fuzzer to replay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump_run.h"
#include "engine/state.h"

namespace {

using dump_run::Bytes;

struct Finding {
    const char *fault;
    std::vector<std::string> options;
    Bytes input;
    const char *expected;  // text the dump must hold
};

const Finding kFindings[] = {
    // Header size plus a length of 2^31 - 1 overflowed an int when the walker
    // measured the item.
    {"length 2^31-1 with no content",
     {},
     {0x30, 0x84, 0x7F, 0xFF, 0xFF, 0xFF},
     "^0 0 6 2147483647 : SEQUENCE"},
};

class EngineFuzzRegression : public ::testing::TestWithParam<Finding> {};

TEST_P(EngineFuzzRegression, RunsToTheEndAndDumpsTheItem) {
    const Finding &f = GetParam();
    quodex::reset_persistent_settings();
    dump_run::TempDir dir;
    const dump_run::Result result = dump_run::run_file(dir, f.input, f.options);
    EXPECT_GE(result.errors, 0) << f.fault;
    EXPECT_NE(result.dump.find(f.expected), std::string::npos) << f.fault << "\n" << result.dump;
    EXPECT_EQ(quodex::dump_stream, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Found, EngineFuzzRegression, ::testing::ValuesIn(kFindings));

}  // namespace
