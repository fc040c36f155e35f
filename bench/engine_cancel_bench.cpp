// Times how soon a library run stops after another thread sets its cancel
// flag, and how the progress count moves: engine_cancel_bench INPUT [DUMP].
// The input (e.g. the CRL of make_crl) is read into memory once; the run
// dumps every top-level item into DUMP (default: the null device) on a worker
// thread. The main thread samples the progress every 50 ms and sets the flag
// after 0.5 s (five times), reporting the time from the flag to the run's end.
// The OID configuration is the one beside quodex in the build tree.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s INPUT [DUMP]\n", argv[0]);
        return 2;
    }
#if defined(_WIN32)
    const char *dump = argc > 2 ? argv[2] : "nul";
#else
    const char *dump = argc > 2 ? argv[2] : "/dev/null";
#endif
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        std::fprintf(stderr, "%s: nothing to read\n", argv[1]);
        return 1;
    }
    // The configuration beside quodex, one directory up in the build tree.
    std::string program = argv[0];
    program = program.substr(0, program.find_last_of("/\\") + 1) + "../quodex";
    quodex::Session session({}, true, program.c_str());

    std::vector<double> latencies;
    for (int round = 0; round < 5; ++round) {
        std::atomic<bool> cancel{false};
        std::atomic<long long> progress{0};
        std::atomic<bool> finished{false};
        Clock::time_point ended;
        quodex::DumpOutcome outcome;
        std::thread worker([&] {
            quodex::DumpRequest request;
            request.data = bytes.data();
            request.size = bytes.size();
            request.decode_encapsulated = false;
            request.dump_path = dump;
            request.cancel = &cancel;
            request.progress = &progress;
            outcome = session.run(request);
            ended = Clock::now();
            finished = true;
        });
        const Clock::time_point started = Clock::now();
        long long last = 0;
        int steps_with_progress = 0;
        while (!finished && ms_between(started, Clock::now()) < 500) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const long long now = progress.load();
            if (now > last) ++steps_with_progress;
            last = now;
        }
        const Clock::time_point cancelled = Clock::now();
        cancel = true;
        worker.join();
        if (ended <= cancelled) {
            std::printf("round %d: finished in %.0f ms, before the flag\n", round + 1,
                        ms_between(started, ended));
            continue;
        }
        const double latency = ms_between(cancelled, ended);
        latencies.push_back(latency);
        std::printf(
            "round %d: %.1f%% done after 0.5 s (%d of the 50 ms samples saw progress), "
            "stopped %.2f ms after the flag, status %d\n",
            round + 1, 100.0 * static_cast<double>(last) / static_cast<double>(bytes.size()),
            steps_with_progress, latency, static_cast<int>(outcome.status));
    }
    if (latencies.empty()) return 0;
    std::sort(latencies.begin(), latencies.end());
    std::printf("cancel latency: median %.2f ms, worst %.2f ms\n", latencies[latencies.size() / 2],
                latencies.back());
    return 0;
}
