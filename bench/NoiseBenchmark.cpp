// Google Benchmark binary of the noise routine: every run of BenchRuns.h,
// each reporting "ns_per_sample". scripts/bench.sh runs it with repetitions
// interleaved at random and prints the medians, the ratios to the floor loop
// and the goals.
//   krakle_bench [--module=PATH] [Google Benchmark flags]
// PATH is the Module.ztp to load (by default the one this build made).
// Exits 1, before timing anything, when the module cannot be loaded or does
// not give the model's samples.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BenchRuns.h"
#include "BenchSetup.h"

namespace {

bench::Libraries g_libraries;

void Measure(benchmark::State& state, bench::BenchRun bench_run) {
    std::string error;
    const bool opened = bench::WithRunner(bench_run, g_libraries, error, [&state](auto& runner) {
        for (auto _ : state) {
            runner.Block();
            benchmark::ClobberMemory();
        }
    });
    if (!opened) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.SetItemsProcessed(state.iterations() * bench_run.size);
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * bench_run.size,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
    std::string module_path = KRAKLE_MODULE_PATH;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--module=", 9) == 0) module_path = argv[i] + 9;
        else argv[kept++] = argv[i];
    }
    argc = kept;

    std::string error;
    if (!bench::SetUp(module_path, g_libraries, error)) {
        std::fprintf(stderr, "krakle_bench: %s\n", error.c_str());
        return 1;
    }
    for (const bench::BenchRun& bench_run : bench::AllRuns())
        benchmark::RegisterBenchmark(bench_run.Name().c_str(), Measure, bench_run);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
