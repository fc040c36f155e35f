// The engine's dump writer: collects the dump's text in a large block and
// hands it to the dump stream in few, large writes. Every write and the final
// flush are checked; the first failure is kept (and the writer stops writing)
// so that the run can stop and report it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace quodex {

class Output {
  public:
    Output() = default;
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // Writes to `file` (not owned) from now on; what is pending for the
    // previous stream is handed to it first. Clears an earlier failure.
    void attach(std::FILE *file);
    std::FILE *file() const { return file_; }

    void put(char c) {
        if (size_ == CAPACITY) drain();
        buffer_[size_++] = c;
    }
    void write(const char *text, std::size_t n) {
        // Short texts (most of a dump) are copied here; memcpy is a call.
        if (n <= SHORT_TEXT && size_ + n <= CAPACITY) {
            for (std::size_t i = 0; i < n; ++i) buffer_[size_ + i] = text[i];
            size_ += n;
            return;
        }
        write_long(text, n);
    }
    void write(const char *text) { write(text, std::strlen(text)); }

    // Hands the pending text to the stream (one fwrite).
    void drain();
    // drain, then flush the stream itself.
    void flush();

    // The first write or flush that failed, as an errno value; 0 when none.
    int error() const { return error_; }
    bool failed() const { return error_ != 0; }
    // Records a failure found outside the writer (closing the stream).
    void set_error(int error) {
        if (error_ == 0) error_ = error;
    }

  private:
    void write_long(const char *text, std::size_t n);
    static constexpr std::size_t SHORT_TEXT = 32;
    static constexpr std::size_t CAPACITY = 1 << 16;
    std::FILE *file_ = nullptr;
    int error_ = 0;
    std::size_t size_ = 0;
    char buffer_[CAPACITY];
};

}  // namespace quodex
