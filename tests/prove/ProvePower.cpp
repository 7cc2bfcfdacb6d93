// prove_power: f from the fast power path against 1.0 - pow(2.0, -s) for
// float Sparse bit patterns: all 2^32 of them, or every step-th with
// --step, plus the special patterns; in parallel on --threads threads (all
// processors by default). On 32-bit Windows every thread runs at 53-bit x87
// precision, as the plug-in's processing does. Prints the counts and the
// running time; exits 1 when any f differs.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "noise/platform/X87Precision.h"
#include "prove/PowerCheck.h"

namespace {

// Worker threads draw numbered chunks of the pattern space from one atomic counter, build the list
// of patterns in each chunk and pass it to CheckPatterns, which adds to a count set owned by that
// thread. Once the workers are joined, the main thread checks the special patterns into a count
// set of its own, then sums all sets and prints them. The chunk counter and the allowance of
// printed differences are the changing state the threads share, and both are atomic.
constexpr uint64_t kPatterns = uint64_t{1} << 32;
constexpr uint64_t kChunk = uint64_t{1} << 16;

struct Options {
    uint64_t step = 1;
    unsigned threads = 0;
};

// Returns false for an unknown argument, a flag without its value, or a step outside 1 to 2^32.
// Text that is not a number parses as 0, which the range check refuses for the step; for the
// threads, 0 selects the default.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--step") == 0 && has_value) {
            options.step = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--threads") == 0 && has_value) {
            options.threads = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            return false;
        }
    }
    return options.step >= 1 && options.step <= kPatterns;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: prove_power [--step N] [--threads T]\n");
        return 2;
    }
    unsigned threads = options.threads ? options.threads : std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, and at least one worker is
    // needed to go through the chunks.
    threads = std::max(1u, threads);

    const auto started = std::chrono::steady_clock::now();
    std::atomic<uint64_t> next_chunk{0};
    // One slot per worker, so counting needs no lock, and a last one for the special patterns.
    std::vector<prove::PowerCounts> counts(threads + 1);
    std::atomic<int> report_limit{10};

    auto work = [&](unsigned index) {
        const noise::X87DoublePrecision double_precision;
        // Takes the whole allowance and leaves 0, so the threads together print at most ten
        // differences; what is left goes back at the end. Differences beyond that are still
        // counted.
        int limit = report_limit.exchange(0);
        std::vector<uint32_t> patterns;
        patterns.reserve(kChunk);
        for (;;) {
            const uint64_t chunk = next_chunk.fetch_add(1);
            const uint64_t first = chunk * kChunk;
            // There are 2^32 / 2^16 = 65536 chunks, so a thread that draws number 65536 or higher
            // is done.
            if (first >= kPatterns) break;
            patterns.clear();
            // The multiples of step in [first, first + kChunk).
            for (uint64_t i = (first + options.step - 1) / options.step * options.step; i < first + kChunk;
                 i += options.step) {
                patterns.push_back(static_cast<uint32_t>(i));
            }
            if (!patterns.empty()) prove::CheckPatterns(patterns.data(), patterns.size(), counts[index], limit);
        }
        report_limit.fetch_add(limit);
    };

    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work, t);
    for (std::thread& thread : pool) thread.join();
    {
        const noise::X87DoublePrecision double_precision;
        int limit = report_limit.load();
        const std::vector<uint32_t> specials = prove::SpecialPatterns();
        prove::CheckPatterns(specials.data(), specials.size(), counts[threads], limit);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    prove::PowerCounts total;
    // The specials count on top of the sampled patterns, so with step 1 the total is 2^32 + 101.
    for (const prove::PowerCounts& c : counts) total.Add(c);
    std::printf("patterns checked: %llu (every %llu-th of 2^32, and the specials), threads: %u\n",
                static_cast<unsigned long long>(total.patterns), static_cast<unsigned long long>(options.step),
                threads);
    std::printf("differences: %llu (scalar %llu, array %llu, the kernel sets' arrays %llu)\n",
                static_cast<unsigned long long>(total.Differences()),
                static_cast<unsigned long long>(total.scalar_differences),
                static_cast<unsigned long long>(total.array_differences),
                static_cast<unsigned long long>(total.kernel_differences));
    std::printf("kernel sets checked:");
    for (const noise::KernelSet& set : noise::AllKernelSets())
        std::printf(" %s%s", set.name(), set.supported ? "" : " (not on this processor)");
    std::printf("\n");
    std::printf("pow decided: %llu, of them %llu of the %llu in the fast range (%.4f%%)\n",
                static_cast<unsigned long long>(total.fallbacks), static_cast<unsigned long long>(total.range_fallbacks),
                static_cast<unsigned long long>(total.range_values),
                total.range_values ? 100.0 * static_cast<double>(total.range_fallbacks) / static_cast<double>(total.range_values) : 0.0);
    std::printf("in the fast range pow is off the nearest double for %llu\n",
                static_cast<unsigned long long>(total.pow_off_nearest));
    std::printf("widest distance past half an ulp: 2^%.2f ulp (pattern 0x%08x), margin 2^%.0f ulp\n",
                total.widest_past_half > 0 ? std::log2(total.widest_past_half) : -INFINITY,
                static_cast<unsigned>(total.widest_pattern), std::log2(noise::detail::kMargin));
    std::printf("widest error of the fast value: 2^%.2f ulp\n",
                total.widest_fast_error > 0 ? std::log2(total.widest_fast_error) : -INFINITY);
    std::printf("running time: %.1f s\n", seconds);
    // Only differing bits of f decide the exit code; the measured distances are just printed.
    return total.Differences() == 0 ? 0 : 1;
}
