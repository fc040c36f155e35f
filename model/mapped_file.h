// A file's bytes mapped read-only into memory. The mapping stays valid while
// the object lives, even once the file is removed (where the system allows
// removing a mapped file); pages are read from the file as they are touched
// and do not count against the process's own memory until then.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace varnel {

class MappedFile {
  public:
    // Maps the whole file; nullptr when it cannot be opened or mapped, or
    // where the system offers no mapping that survives the file's removal
    // (the caller then reads the file instead).
    static std::shared_ptr<const MappedFile> open(const std::string &path);
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    const char *data() const { return data_; }
    std::size_t size() const { return size_; }
    // Tells the system the pages of [begin, begin + n) will not be needed
    // soon: they leave the process's resident memory (they stay readable).
    void release(std::size_t begin, std::size_t n) const;

  private:
    MappedFile(const char *data, std::size_t size) : data_(data), size_(size) {}
    const char *data_;
    std::size_t size_;
};

}  // namespace varnel
