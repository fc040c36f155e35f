// Properties a fuzz target checks besides the sanitizers.
#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property stops the run with the property named.
#define check(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
