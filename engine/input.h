// The engine's input reader: the octets of a file or of a memory block, read
// forward with short look-aheads.
//
// The reader owns the position. Every octet taken through get, read or skip
// moves it, a look-ahead (peek) does not, and an item reader that looked
// further goes back with rewind_to: no reader of an item has to count what it
// consumed.
#pragma once

#include <cstddef>
#include <cstdio>

namespace quodex {

class Input {
  public:
    Input() = default;
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    // Reads `file` (not owned) from its current offset, which becomes
    // position 0. `octet_by_octet` takes no octet from the stream before it
    // is asked for, so that a stream left open (standard input) still holds
    // what the run did not read.
    void attach_file(std::FILE *file, bool octet_by_octet = false);
    // Reads size octets at data (not owned; they must outlive the run).
    void attach_memory(const unsigned char *data, std::size_t size);
    // Ends the input after `octets` octets from position 0 (a byte range).
    void set_limit(long octets);

    // The next octet, or EOF at the end of the input.
    int get() { return next_ < size_ ? data_[next_++] : get_after_refill(); }
    // Takes up to n octets into out; returns how many there were.
    std::size_t read(unsigned char *out, std::size_t n);
    // Copies up to n of the next octets into out without taking them.
    std::size_t peek(unsigned char *out, std::size_t n);
    // Passes over up to n octets; returns how many there were. *last gets
    // the last of them (untouched when there were none).
    long skip(long n, int *last = nullptr);
    // Goes back (or forward) to a position seen before.
    void rewind_to(long position);

    // Octets taken since the start.
    long position() const { return base_ + static_cast<long>(next_); }
    // Whether the source itself can go back: memory and regular files yes,
    // pipes, terminals and octet-by-octet streams no.
    bool can_seek() const;
    // The system's error (errno) of a failed read, 0 when every read worked:
    // a failed read ends the input like its end does.
    int read_error() const { return read_error_; }

  private:
    int get_after_refill();
    // Makes at least `wanted` octets available after next_, or all that are left.
    void fill_ahead(std::size_t wanted);
    std::size_t available() const { return size_ - next_; }

    static constexpr std::size_t CAPACITY = 1 << 16;
    static constexpr std::size_t KEPT_BEHIND = 64;  // octets kept for rewinds across a refill

    std::FILE *file_ = nullptr;
    bool octet_by_octet_ = false;
    int read_error_ = 0;
    long limit_ = -1;  // position where the input ends, or -1
    long origin_ = 0;  // offset of position 0 in the file
    const unsigned char *data_ = nullptr;
    std::size_t size_ = 0;  // octets at data_
    std::size_t next_ = 0;  // index of the next octet at data_
    long base_ = 0;         // position of data_[0]
    unsigned char buffer_[CAPACITY];
};

}  // namespace quodex
