// Test harness for the value printers: feeds fixture octets as the input (from
// memory) and reads back what was written to the dump stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/state.h"

namespace printer_test {

using Bytes = std::vector<std::uint8_t>;

class DumpCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_settings();
        out_ = std::tmpfile();
        ASSERT_NE(out_, nullptr);
        quodex::dump_stream = out_;
    }

    void TearDown() override {
        in_.attach_memory(nullptr, 0);
        quodex::flush_dump();
        quodex::dump_stream = nullptr;
        if (out_ != nullptr) std::fclose(out_);
        out_ = nullptr;
        reset_settings();
    }

    // Starts over with a fresh dump, no input and default settings: one
    // case of a table.
    void restart() {
        TearDown();
        SetUp();
    }

    // The engine's settings as a run starts without options.
    static void reset_settings() {
        using namespace quodex;
        error_count = warning_count = 0;
        decode_encapsulated = 1;
        reset_persistent_settings();
    }

    // Makes `bytes` the input, positioned at its first octet.
    quodex::Input &feed(const Bytes &bytes) {
        fed_ = bytes;
        in_.attach_memory(fed_.data(), fed_.size());
        return in_;
    }

    std::string dump() const {
        quodex::flush_dump();
        const long end = std::ftell(out_);
        std::string text(static_cast<std::size_t>(end), '\0');
        std::rewind(out_);
        const std::size_t got = std::fread(text.data(), 1, text.size(), out_);
        text.resize(got);
        std::fseek(out_, 0, SEEK_END);
        return text;
    }

    // Octets of the input taken so far.
    long position() const { return in_.position(); }

    quodex::Input in_;
    Bytes fed_;
    std::FILE *out_ = nullptr;
};

inline Bytes repeat_pattern(std::size_t count) {
    Bytes b(count);
    for (std::size_t i = 0; i < count; ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
}

}  // namespace printer_test
