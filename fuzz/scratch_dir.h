// A private scratch directory for one fuzzing process, removed at exit. It is
// made under $TMPDIR when that is set: every execution writes files there, so a
// memory-backed directory keeps the runs from waiting on the disk.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

struct ScratchDir {
    std::string dir;

    explicit ScratchDir(const char *tag) {
        const char *base = std::getenv("TMPDIR");
        if (base == nullptr || *base == '\0') base = "/tmp";
        std::string pattern = std::string(base) + "/varnel-" + tag + "-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
};
