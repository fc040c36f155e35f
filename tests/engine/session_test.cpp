// The library entry: a Session over memory and files, byte ranges, every
// top-level item, trailing data, the configuration read once, cancel and
// progress from another thread, and dump write failures.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dump_run.h"
#include "engine/engine.h"
#include "engine/state.h"
#include "oidconfig/oidconfig.h"

namespace {

using dump_run::Bytes;
using dump_run::structure_lines;
using dump_run::TempDir;
using Lines = std::vector<std::string>;

const Bytes kItem{0x30, 0x03, 0x02, 0x01, 0x05};  // SEQUENCE { INTEGER 5 }
const Bytes kOid{0x06, 0x03, 0x55, 0x04, 0x03};   // commonName

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class SessionRun : public testing::Test {
  protected:
    void SetUp() override { quodex::reset_persistent_settings(); }
    void TearDown() override { quodex::reset_persistent_settings(); }

    // Dumps `bytes` from memory into a dump file and returns its text.
    quodex::DumpOutcome run_memory(quodex::Session &session, const Bytes &bytes,
                                   quodex::DumpRequest request = {}) {
        static const unsigned char nothing = 0;
        request.data = bytes.empty() ? &nothing : bytes.data();
        request.size = bytes.size();
        request.dump_path = dir.file("dump.txt");
        const quodex::DumpOutcome outcome = session.run(request);
        dump = dump_run::read_file(dir.file("dump.txt"));
        return outcome;
    }

    TempDir dir;
    std::string dump;
};

// Every item of a range is dumped, with its offset from the range's start;
// what follows the last one is reported, not dumped and not warned about.
TEST_F(SessionRun, EveryTopLevelItemThenTrailingData) {
    quodex::Session session({}, false);
    const struct {
        const char *what;
        Bytes bytes;
        Lines lines;
        long items;
        long long trailing_offset, trailing_count;
    } cases[] = {
        {"two items",
         join({kItem, kItem}),
         {"^0 0 2 3 : SEQUENCE", "^1 2 2 1 : INTEGER", "^0 5 2 3 : SEQUENCE", "^1 7 2 1 : INTEGER"},
         2,
         10,
         0},
        {"zero padding after them",
         join({kItem, kOid, Bytes(9, 0)}),
         {"^0 0 2 3 : SEQUENCE", "^1 2 2 1 : INTEGER", "^0 5 2 3 : OBJECT_IDENTIFIER"},
         2,
         10,
         9},
        {"an item that would run past the end",
         join({kItem, {0x04, 0x09, 0x01}}),
         {"^0 0 2 3 : SEQUENCE", "^1 2 2 1 : INTEGER"},
         1,
         5,
         3},
        {"one octet after the item",
         join({kItem, {0x30}}),
         {"^0 0 2 3 : SEQUENCE", "^1 2 2 1 : INTEGER"},
         1,
         5,
         1},
        {"indefinite constructed item next",
         join({kItem, {0x30, 0x80, 0x05, 0x00, 0x00, 0x00}}),
         {"^0 0 2 3 : SEQUENCE", "^1 2 2 1 : INTEGER", "^0 5 2 0 : SEQUENCE", "^1 7 2 0 : NULL",
          "^1 9 2 0 : "},
         2,
         11,
         0},
        {"empty input", {}, {}, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const quodex::DumpOutcome outcome = run_memory(session, c.bytes);
        EXPECT_EQ(outcome.status, quodex::DumpOutcome::done);
        EXPECT_EQ(structure_lines(dump), c.lines) << dump;
        EXPECT_EQ(outcome.items, c.items);
        EXPECT_EQ(outcome.trailing_offset, c.trailing_offset);
        EXPECT_EQ(outcome.trailing_count, c.trailing_count);
        EXPECT_EQ(outcome.warnings, 0);
    }
}

// A byte range of a file and of the same bytes in memory: the same dump,
// offsets from the range's start, nothing read outside it.
TEST_F(SessionRun, RangesOfFilesAndMemoryAgree) {
    quodex::Session session({}, false);
    const Bytes bytes = join({Bytes(4, 0xEE), kItem, kItem, Bytes(6, 0xEE)});
    dump_run::write_file(dir.file("input.der"), bytes);

    quodex::DumpRequest range;
    range.start = 4;
    range.length = 10;
    const quodex::DumpOutcome from_memory = run_memory(session, bytes, range);
    const std::string memory_dump = dump;

    range.input_path = dir.file("input.der");
    range.dump_path = dir.file("dump.txt");
    const quodex::DumpOutcome from_file = session.run(range);
    EXPECT_EQ(dump_run::read_file(dir.file("dump.txt")), memory_dump);
    for (const quodex::DumpOutcome &o : {from_memory, from_file}) {
        EXPECT_EQ(o.status, quodex::DumpOutcome::done);
        EXPECT_EQ(o.items, 2);
        EXPECT_EQ(o.trailing_count, 0);
        EXPECT_EQ(o.errors, 0);
    }
    EXPECT_EQ(structure_lines(memory_dump), (Lines{"^0 0 2 3 : SEQUENCE", "^1 2 2 1 : INTEGER",
                                                   "^0 5 2 3 : SEQUENCE", "^1 7 2 1 : INTEGER"}));

    // The whole file from offset 4: the trailing octets are counted.
    range.length = -1;
    const quodex::DumpOutcome rest = session.run(range);
    EXPECT_EQ(rest.trailing_offset, 10);
    EXPECT_EQ(rest.trailing_count, 6);
}

// First-item runs write what the console writes for the same input,
// byte for byte.
TEST_F(SessionRun, FirstItemRunIsTheConsoleDump) {
    const Bytes bytes = join({kItem, kOid, Bytes(8, 0)});
    const std::string config = VARNEL_SOURCE_DIR "/oidconfig/Varnel.cfg";
    const dump_run::Result console = dump_run::run_file(dir, bytes, {"-c" + config});

    quodex::Session session({config}, false);
    quodex::DumpRequest request;
    request.every_item = false;
    const quodex::DumpOutcome outcome = run_memory(session, bytes, request);
    EXPECT_EQ(dump, console.dump);
    EXPECT_EQ(outcome.warnings, 1);  // "Further data follows"
    EXPECT_EQ(outcome.items, 1);
    EXPECT_EQ(outcome.trailing_offset, 5);
    EXPECT_EQ(outcome.trailing_count, 13);
}

// The table is read once and serves every run; the session releases it.
TEST_F(SessionRun, ConfigurationReadOnceForManyRuns) {
    const std::string config = VARNEL_SOURCE_DIR "/oidconfig/Varnel.cfg";
    {
        quodex::Session session({config}, false);
        EXPECT_TRUE(session.config_ok());
        const quodex::OidEntry *first = quodex::oid_table;
        ASSERT_NE(first, nullptr);
        for (int run = 0; run < 3; ++run) {
            run_memory(session, kOid);
            EXPECT_NE(dump.find("commonName"), std::string::npos) << dump;
            EXPECT_EQ(quodex::oid_table, first);  // not read again
        }
    }
    EXPECT_EQ(quodex::oid_table, nullptr);

    testing::internal::CaptureStdout();
    quodex::Session missing({dir.file("missing.cfg")}, false);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(missing.config_ok());
    EXPECT_EQ(missing.config_errors(), 1);
}

// Cancel and progress from another thread: the run stops at an item and
// keeps what it wrote; progress moves while it runs.
TEST_F(SessionRun, CancelFromAnotherThreadStopsTheRun) {
    quodex::Session session({}, false);
    Bytes many;
    for (int i = 0; i < 200000; ++i) many.insert(many.end(), kItem.begin(), kItem.end());

    std::atomic<bool> cancel{true};
    std::atomic<long long> progress{0};
    quodex::DumpRequest request;
    request.cancel = &cancel;
    request.progress = &progress;
    quodex::DumpOutcome outcome = run_memory(session, many, request);
    EXPECT_EQ(outcome.status, quodex::DumpOutcome::cancelled);
    EXPECT_EQ(outcome.items, 0);
    EXPECT_EQ(dump, "");

    cancel = false;
    progress = 0;
    std::thread canceller([&] {
        while (progress.load() < 1000) std::this_thread::yield();
        cancel = true;
    });
    outcome = run_memory(session, many, request);
    canceller.join();
    EXPECT_EQ(outcome.status, quodex::DumpOutcome::cancelled);
    EXPECT_GT(outcome.items, 0);
    EXPECT_LT(outcome.items, 200000);
    EXPECT_GE(progress.load(), 1000);
    EXPECT_LT(progress.load(), static_cast<long long>(many.size()));
    EXPECT_EQ(outcome.trailing_count, 0);  // not known after a cancel
    // The dump holds the items walked, the last one perhaps cut short.
    const std::size_t records = structure_lines(dump).size();
    EXPECT_GE(records, static_cast<std::size_t>(2 * outcome.items - 1));
    EXPECT_LE(records, static_cast<std::size_t>(2 * outcome.items));
}

TEST_F(SessionRun, InputAndDumpFailures) {
    quodex::Session session({}, false);
    quodex::DumpRequest request;
    request.input_path = dir.file("missing.der");
    request.dump_path = dir.file("dump.txt");
    quodex::DumpOutcome outcome = session.run(request);
    EXPECT_EQ(outcome.status, quodex::DumpOutcome::cannot_open_input);
    EXPECT_EQ(outcome.system_error, ENOENT);

    dump_run::write_file(dir.file("input.der"), kItem);
    request.input_path = dir.file("input.der");
    request.dump_path = dir.file("no-such-dir/dump.txt");
    outcome = session.run(request);
    EXPECT_EQ(outcome.status, quodex::DumpOutcome::cannot_open_dump);
    EXPECT_EQ(outcome.system_error, ENOENT);

#if defined(__linux__)
    request.input_path = dir.path().string();  // a directory opens but cannot be read
    request.dump_path = dir.file("dump.txt");
    outcome = session.run(request);
    EXPECT_EQ(outcome.status, quodex::DumpOutcome::cannot_read_input);
    EXPECT_EQ(outcome.system_error, EISDIR);

    // A full disk: the failure is reported, never a clean dump.
    Bytes large;
    for (int i = 0; i < 50000; ++i) large.insert(large.end(), kItem.begin(), kItem.end());
    for (const bool own_file : {true, false}) {
        SCOPED_TRACE(own_file ? "dump file named" : "dump stream handed in");
        quodex::DumpRequest full;
        full.data = large.data();
        full.size = large.size();
        std::FILE *stream = own_file ? nullptr : std::fopen("/dev/full", "w");
        full.dump_path = own_file ? "/dev/full" : "";
        full.dump_file = stream;
        outcome = session.run(full);
        EXPECT_EQ(outcome.status, quodex::DumpOutcome::write_failed);
        EXPECT_EQ(outcome.system_error, ENOSPC);
        EXPECT_LT(outcome.items, 50000);  // the walk stopped at the failure
        if (stream != nullptr) std::fclose(stream);
    }
    // A small dump fails only when it is flushed at the end.
    quodex::DumpRequest small;
    small.data = kItem.data();
    small.size = kItem.size();
    small.dump_path = "/dev/full";
    EXPECT_EQ(session.run(small).status, quodex::DumpOutcome::write_failed);
#endif
}

}  // namespace
