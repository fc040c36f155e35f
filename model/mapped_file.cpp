#include "model/mapped_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace varnel {

#ifdef _WIN32

// Windows keeps a mapped file from being removed, and the working directory
// must go when the load ends: the caller reads the file instead.
std::shared_ptr<const MappedFile> MappedFile::open(const std::string &) {
    return nullptr;
}

MappedFile::~MappedFile() = default;

void MappedFile::release(std::size_t, std::size_t) const {}

#else

std::shared_ptr<const MappedFile> MappedFile::open(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void *p = nullptr;
    if (size > 0) {
        p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            return nullptr;
        }
    }
    ::close(fd);  // the mapping keeps the file's contents reachable
    return std::shared_ptr<const MappedFile>(new MappedFile(static_cast<const char *>(p), size));
}

MappedFile::~MappedFile() {
    if (size_ > 0) ::munmap(const_cast<char *>(data_), size_);
}

void MappedFile::release(std::size_t begin, std::size_t n) const {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t first = (begin + page - 1) / page * page;
    const std::size_t end = begin + n;
    if (end <= first) return;
    const std::size_t last = end / page * page;
    if (last > first) ::madvise(const_cast<char *>(data_) + first, last - first, MADV_DONTNEED);
}

#endif

}  // namespace varnel
