// The engine's dump writer.
#include "engine/output.h"

#include <cerrno>
#include <cstring>

namespace quodex {

void Output::attach(std::FILE *file) {
    if (file == file_) return;
    drain();
    file_ = file;
    error_ = 0;
}

void Output::write_long(const char *text, std::size_t n) {
    if (n >= CAPACITY) {
        drain();
        if (file_ != nullptr && error_ == 0 && std::fwrite(text, 1, n, file_) != n)
            set_error(errno != 0 ? errno : EIO);
        return;
    }
    if (size_ + n > CAPACITY) drain();
    std::memcpy(buffer_ + size_, text, n);
    size_ += n;
}

void Output::drain() {
    const std::size_t n = size_;
    size_ = 0;
    // After a failure the rest of the dump is dropped: it would be incomplete.
    if (n == 0 || file_ == nullptr || error_ != 0) return;
    errno = 0;
    if (std::fwrite(buffer_, 1, n, file_) != n) set_error(errno != 0 ? errno : EIO);
}

void Output::flush() {
    drain();
    if (file_ == nullptr) return;
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) set_error(errno != 0 ? errno : EIO);
}

}  // namespace quodex
