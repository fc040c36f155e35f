// The process's memory figures, as the benchmarks read them (Linux: from
// /proc/self; elsewhere they read as unknown and change nothing).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// A field of /proc/self/status in KiB, the field named with its colon
// ("VmRSS:", "VmHWM:", "RssFile:"); -1 where unknown.
inline long StatusKb(const char *field) {
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    const std::size_t n = std::strlen(field);
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, n) == 0) {
            kb = std::atol(line + n);
            break;
        }
    }
    std::fclose(f);
    return kb;
}

// Lets the peak-memory mark (VmHWM) start again from the present size.
inline void ResetPeak() {
    if (std::FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

}  // namespace bench
