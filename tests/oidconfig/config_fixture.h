// Shared fixture of the configuration tests: temporary files, captured
// standard output and a readable form of the table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "oidconfig/oidconfig.h"

namespace quodex::test {

// The encoding octets of an entry as upper-case hex separated by blanks.
inline std::string hex_of(const unsigned char *p, int n) {
    std::string s;
    char b[4];
    for (int i = 0; i < n; i++) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

// "encoding|description|comment|warning" for every entry, in table order.
inline std::vector<std::string> table_rows() {
    std::vector<std::string> rows;
    for (const OidEntry *e = oid_table; e != nullptr; e = e->next) {
        rows.push_back(hex_of(e->encoding, e->encoding_length) + "|" +
                       (e->description ? e->description : "-") + "|" +
                       (e->comment ? e->comment : "-") + "|" + std::to_string(e->warning));
    }
    return rows;
}

struct ReadResult {
    int result;  // 1: the run may go on
    std::string out;
};

class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        free_oid_table();
        errors_ = 0;
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("oidcfg-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" +
                std::to_string(serial++));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        free_oid_table();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string write_file(const std::string &name, const std::string &bytes) {
        const std::filesystem::path p = dir_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    // Reads one file; the errors it reports are added to errors_.
    ReadResult read_path(const std::string &path, int mode) {
        ::testing::internal::CaptureStdout();
        const ConfigOutcome r = read_config(path.c_str(), mode);
        std::fflush(stdout);
        errors_ += r.errors;
        return {r.go_on ? 1 : 0, ::testing::internal::GetCapturedStdout()};
    }

    ReadResult read_text(const std::string &bytes, int mode = config_explicit) {
        return read_path(write_file("t" + std::to_string(files_++) + ".cfg", bytes), mode);
    }

    std::filesystem::path dir_;
    int files_ = 0;
    int errors_ = 0;  // errors the reads so far reported to their caller
};

}  // namespace quodex::test
