// Engine entry: options, per-run reset, streams and the console program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dump_run.h"
#include "engine/engine.h"
#include "engine/state.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/wait.h>
#endif

namespace {

using dump_run::Bytes;
using dump_run::structure_lines;
using dump_run::TempDir;
using Lines = std::vector<std::string>;

const Bytes kSequence{0x30, 0x03, 0x02, 0x01, 0x05};  // SEQUENCE { INTEGER 5 }
const Lines kSequenceLines{"^0 0 2 3 : SEQUENCE", "^1 2 2 1 : INTEGER"};

long run_args(const std::vector<std::string> &args) {
    std::vector<const char *> argv;
    for (const std::string &arg : args) argv.push_back(arg.c_str());
    return quodex::engine_main(static_cast<int>(argv.size()), argv.data());
}

Bytes concat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every test starts from the settings a fresh process has.
class EngineEntry : public testing::Test {
  protected:
    void SetUp() override { quodex::reset_persistent_settings(); }
    void TearDown() override { quodex::reset_persistent_settings(); }
    TempDir dir;
};

TEST_F(EngineEntry, OptionLettersSetTheSettings) {
    const struct {
        std::vector<std::string> options;
        int header_dump_level, print_all_data, show_text;
    } rows[] = {
        {{"-hh"}, 2, 0, 0},  {{"-h", "-H"}, 2, 0, 0},  // letters in either case, one per argument
        {{"-vh"}, 2, 1, 1},                            // v sets the level to 1, h adds 1
        {{"-hv"}, 1, 1, 1},                            // v sets, not adds
        {{"-at"}, 0, 1, 1},                            // several letters in one argument
        {{"-10a"}, 0, 0, 0},                           // a number ends the argument
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.options.front());
        quodex::reset_persistent_settings();
        dump_run::run_file(dir, kSequence, row.options);
        EXPECT_EQ(quodex::header_dump_level, row.header_dump_level);
        EXPECT_EQ(quodex::print_all_data, row.print_all_data);
        EXPECT_EQ(quodex::show_text, row.show_text);
    }
    dump_run::run_file(dir, kSequence, {"-r", "-r"});
    EXPECT_EQ(quodex::reverse_bitstring, 1);
    dump_run::run_file(dir, kSequence, {"-R"});
    EXPECT_EQ(quodex::reverse_bitstring, 0);
}

TEST_F(EngineEntry, RangedValuesAreCheckedAndRefusalsStopTheRun) {
    const struct {
        const char *option;
        int *setting;
        int stored;  // value afterwards; the default when refused
        const char *message;
    } rows[] = {
        {"-m0", &quodex::max_display_level, 80, "Invalid maximum nesting level.\n"},
        {"-m81", &quodex::max_display_level, 80, "Invalid maximum nesting level.\n"},
        {"-m", &quodex::max_display_level, 80, "Invalid maximum nesting level.\n"},
        {"-mx", &quodex::max_display_level, 80, "Invalid maximum nesting level.\n"},
        {"-m99999999999999999999", &quodex::max_display_level, 80,
         "Invalid maximum nesting level.\n"},
        {"-m1", &quodex::max_display_level, 1, ""},
        {"-m 80", &quodex::max_display_level, 80, ""},
        {"-w39", &quodex::output_width, 80, "Invalid output width.\n"},
        {"-w501", &quodex::output_width, 80, "Invalid output width.\n"},
        {"-w-100", &quodex::output_width, 80, "Invalid output width.\n"},
        {"-w40", &quodex::output_width, 40, ""},
        {"-W500", &quodex::output_width, 500, ""},
        {"-K", nullptr, 0, "Unknown argument 'K'.\n"},  // written as given, not folded
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.option);
        quodex::reset_persistent_settings();
        testing::internal::CaptureStdout();
        const dump_run::Result result = dump_run::run_file(dir, kSequence, {row.option});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.message);
        EXPECT_EQ(result.errors, 0);
        if (row.setting) {
            EXPECT_EQ(*row.setting, row.stored);
        }
        const bool refused = *row.message != '\0';
        // A refused option stops the run before the walk, or the dump file
        // never opens because it comes later in the vector.
        EXPECT_EQ(result.dump.empty(), refused) << result.dump;
    }
}

TEST_F(EngineEntry, TrailingDataNeedsEightOctets) {
    const dump_run::Result seven = dump_run::run_file(dir, concat(kSequence, Bytes(7, 0)));
    EXPECT_EQ(structure_lines(seven.dump), kSequenceLines);
    EXPECT_EQ(seven.warnings, 0);

    const dump_run::Result eight = dump_run::run_file(dir, concat(kSequence, Bytes(8, 0)));
    Lines expected = kSequenceLines;
    expected.push_back("Warning: Further data follows ASN.1 data at position 5.");
    EXPECT_EQ(structure_lines(eight.dump), expected);
    EXPECT_EQ(eight.warnings, 1);
    EXPECT_EQ(eight.errors, 0);
}

TEST_F(EngineEntry, StartOffsetCountsFromItselfAndSkipsTheTrailingCheck) {
    const Bytes input = concat(concat(Bytes(10, 0xEE), kSequence), Bytes(8, 0));
    const dump_run::Result result = dump_run::run_file(dir, input, {"-a10"});
    EXPECT_EQ(structure_lines(result.dump), kSequenceLines);
    EXPECT_EQ(result.warnings, 0);
    EXPECT_EQ(quodex::print_all_data, 1);
}

TEST_F(EngineEntry, EmptyInputWritesNothing) {
    const dump_run::Result result = dump_run::run_file(dir, {});
    EXPECT_EQ(result.dump, "");
    EXPECT_EQ(result.errors, 0);
}

TEST_F(EngineEntry, DoubleDashEndsTheOptions) {
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    dump_run::write_file("-x.der", kSequence);
    run_args({QUODEX_BINARY, "-fdump.txt", "--", "-x.der"});
    std::filesystem::current_path(saved);
    EXPECT_EQ(structure_lines(dump_run::read_file(dir.file("dump.txt"))), kSequenceLines);
}

TEST_F(EngineEntry, UnopenableFilesUseTheSystemText) {
    const std::string missing = dir.file("missing.der");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_args({QUODEX_BINARY, "-f" + dir.file("dump.txt"), missing}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), missing + ": No such file or directory\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("dump.txt")));  // opened, so it exists

    const std::string bad_dump = dir.file("no-such-dir/dump.txt");
    dump_run::write_file(dir.file("input.der"), kSequence);
    testing::internal::CaptureStderr();
    run_args({QUODEX_BINARY, "-f" + bad_dump, dir.file("input.der")});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), bad_dump + ": No such file or directory\n");
}

// The configuration reader reports a missing explicit file to the engine,
// which counts it as the run's error and stops.
TEST_F(EngineEntry, MissingExplicitConfigIsTheRunsError) {
    dump_run::write_file(dir.file("input.der"), kSequence);
    const std::string missing = dir.file("missing.cfg");
    testing::internal::CaptureStdout();
    const long errors = run_args(
        {QUODEX_BINARY, "-c" + missing, "-f" + dir.file("dump.txt"), dir.file("input.der")});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Cannot open config file '" + missing + "'.\n");
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(quodex::error_count, 1);
    EXPECT_EQ(dump_run::read_file(dir.file("dump.txt")), "");
}

TEST_F(EngineEntry, UsageText) {
    testing::internal::CaptureStdout();
    run_args({QUODEX_BINARY});  // once for the short vector, once for the missing file
    const Lines lines = dump_run::split_lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 84u);
    EXPECT_EQ(lines[0], "Quodex - ASN.1 object dump/syntax check program.");
    EXPECT_EQ(lines[2], "Usage: quodex [-acdefghilmopqrstuvwxz] <file>");
    EXPECT_EQ(lines[12],
              "       -f<file> = Dump object at offset -<number> to file (allows data to be");
    EXPECT_EQ(lines[41], "Program return code is the number of errors found or EXIT_SUCCESS.");
    EXPECT_EQ(lines[42], lines[0]);

    // Two files: the usage text, then the first file is dumped.
    dump_run::write_file(dir.file("a.der"), kSequence);
    testing::internal::CaptureStdout();
    run_args({QUODEX_BINARY, "-f" + dir.file("dump.txt"), dir.file("a.der"), dir.file("b.der")});
    EXPECT_EQ(dump_run::split_lines(testing::internal::GetCapturedStdout()).size(), 42u);
    EXPECT_EQ(structure_lines(dump_run::read_file(dir.file("dump.txt"))), kSequenceLines);
}

// The document loader's vector, run from a directory holding the
// configuration as the viewer does, many times in one process.
TEST_F(EngineEntry, LoaderVector) {
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::copy_file(VARNEL_SOURCE_DIR "/oidconfig/Varnel.cfg", dir.file("Varnel.cfg"));
    std::filesystem::current_path(dir.path());
    // OCTET STRING holding the INTEGER 65537.
    dump_run::write_file("input.der", {0x04, 0x05, 0x02, 0x03, 0x01, 0x00, 0x01});
    testing::internal::CaptureStdout();
    const long decoded = run_args({"", "-cVarnel.cfg", "-ftemp", "input.der"});
    const std::string decoded_dump = dump_run::read_file("temp");
    const long plain = run_args({"", "-cVarnel.cfg", "-ftemp", "-e", "input.der"});
    const std::string plain_dump = dump_run::read_file("temp");
    const std::string out = testing::internal::GetCapturedStdout();
    std::filesystem::current_path(saved);

    EXPECT_EQ(out, "");
    EXPECT_EQ(decoded, 0);
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(structure_lines(decoded_dump),
              (Lines{"^0 0 2 5 : OCTET_STRING", "^1 2 2 3 : INTEGER"}));
    EXPECT_EQ(structure_lines(plain_dump), (Lines{"^0 0 2 5 : OCTET_STRING"}));
}

// An earlier run on standard input must not make a later run ignore its
// file; a run that dumps to standard output leaves it open.
TEST_F(EngineEntry, RunsLeaveTheProcessAsTheyFoundIt) {
    testing::internal::CaptureStdout();
    dump_run::run_file(dir, kSequence, {"-"});  // refused: "-" with f
    const std::string refused = testing::internal::GetCapturedStdout();
    EXPECT_EQ(refused, "Can't use -f or -h when taking input from stdin\n");

    const dump_run::Result after = dump_run::run_file(dir, kSequence);
    EXPECT_EQ(structure_lines(after.dump), kSequenceLines);

    testing::internal::CaptureStdout();
    run_args({QUODEX_BINARY, dir.file("input.der")});  // dump to standard output
    run_args({QUODEX_BINARY, dir.file("input.der")});
    const std::string twice = testing::internal::GetCapturedStdout();
    EXPECT_EQ(structure_lines(twice).size(), 4u) << twice;
}

#if defined(__linux__)
std::size_t open_descriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST_F(EngineEntry, RunsReleaseWhatTheyOpen) {
    dump_run::write_file(dir.file("input.der"), concat(kSequence, Bytes(9, 0)));
    const std::size_t before = open_descriptors();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::string dump = "-f" + dir.file("dump.txt");
    const std::string input = dir.file("input.der");
    run_args({QUODEX_BINARY, dump, input});
    run_args({QUODEX_BINARY, dump, "-f" + dir.file("second.txt"), input});  // second f
    run_args({QUODEX_BINARY, dump, "-K", input});
    run_args({QUODEX_BINARY, dump, dir.file("missing.der")});
    run_args({QUODEX_BINARY, "-c" + dir.file("missing.cfg"), dump, input});
    run_args({QUODEX_BINARY, input});
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(open_descriptors(), before);
}
#endif

#if defined(__unix__) || defined(__APPLE__)
// The console program, for what only a separate process shows.
int shell(const std::string &command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(EngineEntry, ConsoleProgram) {
    const std::string quodex = std::string("'") + QUODEX_BINARY + "'";
    const std::string input = dir.file("input.der");
    const std::string out = dir.file("out.txt");
    dump_run::write_file(input, concat(Bytes{0x07, 0x07}, kSequence));

    // Standard input: the start offset is skipped, offsets count from it.
    EXPECT_EQ(shell(quodex + " -2 - < '" + input + "' > '" + out + "'"), 0);
    EXPECT_EQ(structure_lines(dump_run::read_file(out)),
              (Lines{"Warning: Input is non-seekable, some functionality has been disabled.",
                     "^0 0 2 3 : SEQUENCE", "^1 2 2 1 : INTEGER"}));
    shell(quodex + " -q -2 - < '" + input + "' > '" + out + "'");
    EXPECT_EQ(structure_lines(dump_run::read_file(out)), kSequenceLines);

    // Option s: standard output goes nowhere, a named dump file still fills.
    dump_run::write_file(input, kSequence);
    shell(quodex + " -s '" + input + "' > '" + out + "'");
    EXPECT_EQ(dump_run::read_file(out), "");
    shell(quodex + " -s -f'" + dir.file("dump.txt") + "' '" + input + "' > '" + out + "'");
    EXPECT_EQ(structure_lines(dump_run::read_file(dir.file("dump.txt"))), kSequenceLines);

    // Nothing read and nothing dumped: never silent.
    const struct {
        const char *what;
        std::string command;
        std::string message;
    } silent[] = {
        {"a directory", quodex + " '" + dir.path().string() + "'",
         dir.path().string() + ": Is a directory\n"},
        {"standard input closed", quodex + " - <&-", "standard input: Bad file descriptor\n"},
        {"start offset beyond the end", quodex + " -99 '" + input + "'",
         input + ": start offset 99 lies at or beyond the end of the input\n"},
    };
    dump_run::write_file(input, kSequence);
    for (const auto &c : silent) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shell(c.command + " > '" + out + "' 2> '" + dir.file("err.txt") + "'"), 0);
        EXPECT_EQ(dump_run::read_file(dir.file("err.txt")), c.message);
    }

    // A dump that cannot be written is a failed run, on standard output and
    // into a named file alike, and says why.
    Bytes large{0x30, 0x83, 0x01, 0x86, 0xA0};  // SEQUENCE of 100,000 octets
    for (int i = 0; i < 20000; ++i) large.insert(large.end(), kSequence.begin(), kSequence.end());
    for (const Bytes &bytes : {kSequence, large}) {
        dump_run::write_file(input, bytes);
        const std::string err = dir.file("err.txt");
        EXPECT_EQ(shell(quodex + " '" + input + "' > /dev/full 2> '" + err + "'"), 1);
        EXPECT_EQ(
            dump_run::read_file(err),
            "Error: Writing the dump to 'standard output' failed: No space left on device.\n");
        EXPECT_EQ(shell(quodex + " -f/dev/full '" + input + "' 2> '" + err + "'"), 1);
        EXPECT_EQ(dump_run::read_file(err),
                  "Error: Writing the dump to '/dev/full' failed: No space left on device.\n");
    }

    // 300 errors must not read as success (exit status modulo 256).
    Bytes eocs{0x30, 0x82, 0x02, 0x58};
    for (int i = 0; i < 300; ++i) eocs.insert(eocs.end(), {0x00, 0x00});
    dump_run::write_file(input, eocs);
    EXPECT_EQ(shell(quodex + " -f/dev/null '" + input + "' > /dev/null"), 255);
}
#endif

}  // namespace
