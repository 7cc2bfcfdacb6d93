// A plain timing program, on every target (scripts/bench.sh takes its
// verdicts from it): the runs of BenchRuns.h, each timed for about
// --min-time seconds per repetition after one pass round its ring, the
// repetitions of all runs interleaved in a new random order each round, and
// every measurement of the module or the model beside one of the floor loop
// at its block size (in turn before and after it); a run of the module at
// the short block (kShortBlock) is timed beside the same run at the long
// one (kLongBlock) as well, on its other side. Prints one line per run,
// tab-separated: its name, its median nanoseconds per sample, but for the
// floor the median of its ratios to the floor beside it, and for a short
// block's run the median of its ratios to the long block's beside it
// (bench/BenchReport.py turns them into the table with the goals). Ratios
// of measurements taken side by side move far less with the machine's load
// than ratios of medians taken at other moments.
//   krakle_timing [--module=PATH] [--repetitions=N] [--min-time=SECONDS] [--filter=PREFIX[,PREFIX...]]
// --filter keeps the runs whose names start with one of the prefixes
// (floor/ among them for the ratios: "floor/,dll/held_steps/").
// Exits 1, before timing anything, when the module cannot be loaded or does
// not give the model's samples.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchRuns.h"
#include "BenchSetup.h"

namespace {

using Clock = std::chrono::steady_clock;

// The blocks whose ns per sample the goals compare.
constexpr int32_t kShortBlock = 16, kLongBlock = 1024;

struct Options {
    std::string module_path = KRAKLE_MODULE_PATH;
    int repetitions = 9;
    double min_time = 0.02;
    std::vector<std::string> filters;  // empty: every run

    bool Keeps(const std::string& name) const {
        if (filters.empty()) return true;
        for (const std::string& prefix : filters)
            if (name.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    }
};

bool Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&arg](const char* flag) -> const char* {
            const size_t n = std::strlen(flag);
            return arg.compare(0, n, flag) == 0 ? arg.c_str() + n : nullptr;
        };
        if (const char* v = value("--module=")) options.module_path = v;
        else if (const char* v = value("--repetitions=")) options.repetitions = std::max(1, std::atoi(v));
        else if (const char* v = value("--min-time=")) options.min_time = std::max(1e-4, std::atof(v));
        else if (const char* v = value("--filter=")) {
            std::string list = v;
            for (size_t start = 0; start <= list.size();) {
                const size_t end = std::min(list.find(',', start), list.size());
                if (end > start) options.filters.push_back(list.substr(start, end - start));
                start = end + 1;
            }
        }
        else return false;
    }
    return true;
}

// Seconds for blocks calls of runner.Block(), after one pass round the ring
// so its buffers are in the cache.
template <class Runner>
double Seconds(Runner& runner, long blocks, int32_t ring_blocks) {
    for (int32_t b = 0; b < ring_blocks; ++b) runner.Block();
    const auto start = Clock::now();
    for (long b = 0; b < blocks; ++b) runner.Block();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Run {
    bench::BenchRun bench_run;
    long blocks = 1;  // per repetition, for about min_time
    std::vector<double> ns_per_sample;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: krakle_timing [--module=PATH] [--repetitions=N] [--min-time=SECONDS] [--filter=PREFIX[,PREFIX...]]\n");
        return 2;
    }
    bench::Libraries libraries;
    std::string error;
    if (!bench::SetUp(options.module_path, libraries, error)) {
        std::fprintf(stderr, "krakle_timing: %s\n", error.c_str());
        return 1;
    }

    std::vector<Run> runs;
    for (const bench::BenchRun& bench_run : bench::AllRuns())
        if (options.Keeps(bench_run.Name())) runs.push_back({bench_run, 1, {}});

    // Calibration: enough blocks per repetition for about min_time.
    for (Run& run : runs) {
        const int32_t ring_blocks = bench::BlockRing::BlocksFor(run.bench_run.size);
        const bool opened = bench::WithRunner(run.bench_run, libraries, error, [&](auto& runner) {
            while (Seconds(runner, run.blocks, ring_blocks) < options.min_time && run.blocks < (1L << 28))
                run.blocks *= 2;
        });
        if (!opened) {
            std::fprintf(stderr, "krakle_timing: %s: %s\n", run.bench_run.Name().c_str(), error.c_str());
            return 1;
        }
    }

    // The floor of each block size, timed beside every other run of that size.
    std::vector<size_t> floor_of(runs.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i)
        for (size_t f = 0; f < runs.size(); ++f)
            if (runs[f].bench_run.subject == bench::Subject::kFloor && runs[f].bench_run.size == runs[i].bench_run.size)
                floor_of[i] = f;
    // The same run at the long block, beside every short block's run.
    std::vector<size_t> long_of(runs.size(), runs.size());
    for (size_t i = 0; i < runs.size(); ++i)
        for (size_t l = 0; l < runs.size(); ++l) {
            const bench::BenchRun &a = runs[i].bench_run, &b = runs[l].bench_run;
            if (a.subject != bench::Subject::kFloor && a.size == kShortBlock && b.size == kLongBlock &&
                b.subject == a.subject && b.kind == a.kind && b.set == a.set)
                long_of[i] = l;
        }
    std::vector<std::vector<double>> ratios(runs.size()), long_ratios(runs.size());
    const auto time = [&](Run& run) {
        const int32_t ring_blocks = bench::BlockRing::BlocksFor(run.bench_run.size);
        double ns = 0.0;
        bench::WithRunner(run.bench_run, libraries, error, [&](auto& runner) {
            const double seconds = Seconds(runner, run.blocks, ring_blocks);
            ns = seconds * 1e9 / (static_cast<double>(run.blocks) * run.bench_run.size);
        });
        run.ns_per_sample.push_back(ns);
        return ns;
    };

    std::mt19937 order_random(static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    std::vector<size_t> order(runs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (int r = 0; r < options.repetitions; ++r) {
        std::shuffle(order.begin(), order.end(), order_random);
        for (const size_t i : order) {
            Run& run = runs[i];
            if (run.bench_run.subject == bench::Subject::kFloor) continue;
            if (floor_of[i] == runs.size()) {  // filtered out: no floor beside it
                time(run);
                continue;
            }
            Run& floor = runs[floor_of[i]];
            // A short block's run has the same run at the long block on its
            // other side: both neighbours are measured next to it.
            const bool beside_long = long_of[i] != runs.size();
            const auto time_long = [&] {
                Run& wide = runs[long_of[i]];
                const double long_ns = time(wide);
                wide.ns_per_sample.pop_back();  // its medians stay those of its own turns
                return long_ns;
            };
            double ns = 0.0, floor_ns = 0.0, long_ns = 0.0;
            if (r % 2) {
                if (beside_long) long_ns = time_long();
                ns = time(run), floor_ns = time(floor);
            } else {
                floor_ns = time(floor), ns = time(run);
                if (beside_long) long_ns = time_long();
            }
            ratios[i].push_back(ns / floor_ns);
            if (beside_long) long_ratios[i].push_back(ns / long_ns);
        }
    }

    std::printf("# median ns per sample and median ratio to the floor beside it, %d repetitions interleaved at random\n",
                options.repetitions);
    // The kernel sets of this build, and those this processor cannot run.
    for (const noise::KernelSet& set : noise::AllKernelSets())
        std::printf("# kernel set\t%s\t%s\n", set.name(), set.supported ? "supported" : "unsupported");
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        if (run.ns_per_sample.empty()) continue;
        std::printf("%s\t%.4f", run.bench_run.Name().c_str(), Median(run.ns_per_sample));
        if (!ratios[i].empty()) std::printf("\t%.4f", Median(ratios[i]));
        if (!long_ratios[i].empty()) std::printf("\t%.4f", Median(long_ratios[i]));
        std::printf("\n");
    }
    return 0;
}
