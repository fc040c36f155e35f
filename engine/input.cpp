// The engine's input reader.
#include "engine/input.h"

#include <cerrno>
#include <cstring>

namespace quodex {

void Input::attach_file(std::FILE *file, bool octet_by_octet) {
    file_ = file;
    octet_by_octet_ = octet_by_octet;
    read_error_ = 0;
    limit_ = -1;
    origin_ = octet_by_octet ? -1 : std::ftell(file);
    data_ = buffer_;
    size_ = next_ = 0;
    base_ = 0;
}

void Input::attach_memory(const unsigned char *data, std::size_t size) {
    file_ = nullptr;
    octet_by_octet_ = false;
    read_error_ = 0;
    limit_ = -1;
    origin_ = 0;
    data_ = data;
    size_ = data != nullptr ? size : 0;
    next_ = 0;
    base_ = 0;
}

void Input::set_limit(long octets) {
    limit_ = octets < 0 ? -1 : octets;
    // Memory: the range is cut here; a file stops reading at the limit.
    if (file_ == nullptr && limit_ >= 0 && static_cast<std::size_t>(limit_) < size_)
        size_ = static_cast<std::size_t>(limit_);
}

bool Input::can_seek() const {
    if (file_ == nullptr) return true;
    return !octet_by_octet_ && origin_ >= 0 && std::fseek(file_, 0, SEEK_CUR) == 0;
}

void Input::fill_ahead(std::size_t wanted) {
    if (file_ == nullptr) return;
    while (available() < wanted) {
        // Drop what lies more than KEPT_BEHIND octets behind the next one.
        const std::size_t drop = next_ > KEPT_BEHIND ? next_ - KEPT_BEHIND : 0;
        if (drop > 0) {
            std::memmove(buffer_, buffer_ + drop, size_ - drop);
            size_ -= drop;
            next_ -= drop;
            base_ += static_cast<long>(drop);
        }
        if (size_ == CAPACITY) return;
        std::size_t room = CAPACITY - size_;
        if (limit_ >= 0) {
            const long left = limit_ - (base_ + static_cast<long>(size_));
            if (left <= 0) return;
            if (static_cast<std::size_t>(left) < room) room = static_cast<std::size_t>(left);
        }
        std::size_t got = 0;
        errno = 0;
        if (octet_by_octet_) {
            const int c = std::getc(file_);
            if (c != EOF) {
                buffer_[size_] = static_cast<unsigned char>(c);
                got = 1;
            }
        } else {
            got = std::fread(buffer_ + size_, 1, room, file_);
        }
        if (got == 0) {
            if (std::ferror(file_) && read_error_ == 0) read_error_ = errno != 0 ? errno : EIO;
            return;
        }
        size_ += got;
    }
}

int Input::get_after_refill() {
    fill_ahead(1);
    if (next_ == size_) return EOF;
    return data_[next_++];
}

std::size_t Input::read(unsigned char *out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        if (next_ == size_) fill_ahead(1);
        const std::size_t step = available() < n - done ? available() : n - done;
        if (step == 0) break;
        std::memcpy(out + done, data_ + next_, step);
        next_ += step;
        done += step;
    }
    return done;
}

std::size_t Input::peek(unsigned char *out, std::size_t n) {
    fill_ahead(n);
    const std::size_t count = available() < n ? available() : n;
    if (count > 0) std::memcpy(out, data_ + next_, count);
    return count;
}

long Input::skip(long n, int *last) {
    if (limit_ >= 0 && n > limit_ - position()) n = limit_ - position();
    if (n <= 0) return 0;
    long done = 0;
    // Over the octets at hand first.
    const long at_hand = static_cast<long>(available());
    if (at_hand > 0) {
        const long step = at_hand < n ? at_hand : n;
        next_ += static_cast<std::size_t>(step);
        done = step;
        if (last != nullptr) *last = data_[next_ - 1];
    }
    // Then, where the file can seek, over the rest without reading it: the
    // last octet is read to learn that the input reaches that far.
    if (done < n && file_ != nullptr && can_seek()) {
        const long resume = origin_ + base_ + static_cast<long>(size_);
        if (std::fseek(file_, n - done - 1, SEEK_CUR) == 0) {
            const int c = std::getc(file_);
            if (c != EOF) {
                base_ += static_cast<long>(size_) + (n - done);
                size_ = next_ = 0;
                if (last != nullptr) *last = c;
                return n;
            }
        }
        // The input ends first: count what is really there.
        std::clearerr(file_);
        std::fseek(file_, resume, SEEK_SET);
    }
    while (done < n) {
        const int c = get();
        if (c == EOF) break;
        if (last != nullptr) *last = c;
        ++done;
    }
    return done;
}

void Input::rewind_to(long position) {
    if (position >= base_ && position <= base_ + static_cast<long>(size_)) {
        next_ = static_cast<std::size_t>(position - base_);
        return;
    }
    if (file_ == nullptr || !can_seek()) return;
    if (std::fseek(file_, origin_ + position, SEEK_SET) != 0) return;
    base_ = position;
    size_ = next_ = 0;
}

}  // namespace quodex
