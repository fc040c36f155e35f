// Test harness for the formatters fed from a string: the content is the
// input (from memory) and the dump stream is read back as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "engine/state.h"

namespace quodex::text_dump {

constexpr int TRAILER = 0xEE;  // placed after every content: it must stay unread

inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// A fresh dump stream and cleared counts per test; a fixture that changes
// more settings restores them in its own SetUp and TearDown.
class TextDump : public ::testing::Test {
  protected:
    void SetUp() override {
        dump_stream = std::tmpfile();
        ASSERT_NE(dump_stream, nullptr);
        error_count = 0;
        warning_count = 0;
        input.attach_memory(nullptr, 0);
        max_display_level = MAX_NESTING_LEVEL;
    }

    void TearDown() override {
        flush_dump();
        std::fclose(dump_stream);
        dump_stream = nullptr;
        max_display_level = MAX_NESTING_LEVEL;
    }

    // Starts over: one case of a table.
    void fresh() {
        TearDown();
        SetUp();
    }

    // The input holds exactly the given bytes.
    void set_input(const std::string &data) {
        input_bytes_ = data;
        input.attach_memory(reinterpret_cast<const unsigned char *>(input_bytes_.data()),
                            input_bytes_.size());
    }

    // Octets of the input taken so far.
    long position() const { return input.position(); }

    std::string dump_text() {
        flush_dump();
        std::rewind(dump_stream);
        std::string text;
        for (int c; (c = std::fgetc(dump_stream)) != EOF;) text.push_back(static_cast<char>(c));
        return text;
    }

    Input input;
    std::string input_bytes_;
};

}  // namespace quodex::text_dump
