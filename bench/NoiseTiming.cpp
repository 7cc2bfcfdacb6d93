// A plain timing program for targets without Google Benchmark (win32 under
// wine, linux32): the cases of NoiseBenchCases.h, each timed in several
// repetitions of about 20 ms, printed as median nanoseconds per sample and as
// ratios against the floor and naive loops.
//   krakle_timing [repetitions]   (default 9)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "NoiseBenchCases.h"

namespace {

using bench::Block;
using bench::InputKind;
using Clock = std::chrono::steady_clock;

// Median ns per sample of run (one block of size samples per call).
double MedianNsPerSample(const std::function<void()>& run, int32_t size, int repetitions) {
    long blocks = 1;
    for (;;) {  // enough blocks for about 20 ms
        const auto start = Clock::now();
        for (long b = 0; b < blocks; ++b) run();
        if (Clock::now() - start > std::chrono::milliseconds(20) || blocks > (1L << 28)) break;
        blocks *= 2;
    }
    std::vector<double> ns;
    for (int r = 0; r < repetitions; ++r) {
        const auto start = Clock::now();
        for (long b = 0; b < blocks; ++b) run();
        const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
        ns.push_back(elapsed.count() / (static_cast<double>(blocks) * size));
    }
    std::sort(ns.begin(), ns.end());
    const size_t n = ns.size();
    return n % 2 ? ns[n / 2] : (ns[n / 2 - 1] + ns[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const InputKind kinds[] = {InputKind::kConstant, InputKind::kGainVarying, InputKind::kAllVarying,
                               InputKind::kHeldSteps};
    const bench::FloorLoop floor;
    std::printf("median ns per sample over %d repetitions\n", repetitions);
    std::printf("%-13s %5s %9s %9s %9s %11s %11s\n", "inputs", "block", "process", "naive", "floor",
                "/floor", "naive/");
    for (const int32_t size : {16, 256, 1024, 4096}) {
        Block floor_block(InputKind::kConstant, size);
        uint32_t floor_random = 1;
        const double floor_ns =
            MedianNsPerSample([&] { floor.Run(floor_block, floor_random); }, size, repetitions);
        for (const InputKind kind : kinds) {
            Block block(kind, size);
            bench::NoiseUnderTest noise(block, kind);
            const double process_ns = MedianNsPerSample([&] { noise.Process(size); }, size, repetitions);
            Block naive_block(kind, size);
            uint32_t naive_random = 1;
            const double naive_ns =
                MedianNsPerSample([&] { bench::NaiveLoop(naive_block, naive_random, static_cast<size_t>(size)); },
                                  size, repetitions);
            std::printf("%-13s %5d %9.2f %9.2f %9.2f %10.2fx %10.1fx\n", bench::NameOf(kind), size, process_ns,
                        naive_ns, floor_ns, process_ns / floor_ns, naive_ns / process_ns);
        }
    }
    return 0;
}
