// A growable array of trivially copyable values kept in one malloc'd block.
// Growth and the final trim go through realloc, which for large blocks moves
// pages instead of copying them, so building a big table never holds two
// copies of it at once.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace varnel {

template <class T>
class PodArray {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    PodArray() = default;
    PodArray(const PodArray &other) { *this = other; }
    PodArray(PodArray &&other) noexcept { swap(other); }
    PodArray &operator=(const PodArray &other) {
        if (this != &other) {
            clear();
            reserve(other.size_);
            if (other.size_) std::memcpy(data_, other.data_, other.size_ * sizeof(T));
            size_ = other.size_;
        }
        return *this;
    }
    PodArray &operator=(PodArray &&other) noexcept {
        PodArray moved;
        moved.swap(other);
        swap(moved);
        return *this;
    }
    ~PodArray() { std::free(data_); }

    void swap(PodArray &other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    T *data() { return data_; }
    const T *data() const { return data_; }
    T &operator[](std::size_t i) { return data_[i]; }
    const T &operator[](std::size_t i) const { return data_[i]; }
    T &back() { return data_[size_ - 1]; }
    T *begin() { return data_; }
    T *end() { return data_ + size_; }
    const T *begin() const { return data_; }
    const T *end() const { return data_ + size_; }

    void push_back(const T &value) {
        if (size_ == capacity_) grow(size_ + 1);
        data_[size_++] = value;
    }
    void append(const T *values, std::size_t n) {
        if (size_ + n > capacity_) grow(size_ + n);
        if (n) std::memcpy(data_ + size_, values, n * sizeof(T));
        size_ += n;
    }
    void reserve(std::size_t n) {
        if (n > capacity_) resize_block(n);
    }
    // Gives back the unused capacity.
    void trim() {
        if (size_ == 0) {
            clear();
        } else if (capacity_ > size_) {
            resize_block(size_);
        }
    }
    void clear() {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

  private:
    void grow(std::size_t needed) {
        std::size_t n = capacity_ < 1024 ? 1024 : capacity_ * 2;
        if (n < needed) n = needed;
        resize_block(n);
    }
    void resize_block(std::size_t n) {
        void *p = std::realloc(data_, n * sizeof(T));
        if (!p) throw std::bad_alloc();
        data_ = static_cast<T *>(p);
        capacity_ = n;
    }

    T *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace varnel
