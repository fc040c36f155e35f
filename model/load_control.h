// What a window and a load running on another thread share: the window asks
// the load to stop, the load tells how far it got.
#pragma once

#include <atomic>

#include "model/load_preview.h"

namespace varnel {

struct LoadControl {
    std::atomic<bool> cancel{false};  // set by the window: the load stops at the next item
    std::atomic<long long> done{0};   // octets of the input dumped so far
    std::atomic<long long> total{0};  // octets to dump in all (0 while not known)
    LoadPreview preview;              // the first items, shown while the load runs
};

}  // namespace varnel
