// Nanoseconds per sample of the noise module's process routine for blocks of
// 16 to 4096 samples and four kinds of input, and of the naive and floor
// loops it is compared with (NoiseBenchCases.h). Each benchmark reports
// "ns_per_sample"; scripts/bench.sh runs them with repetitions and prints the
// medians and the ratios.
#include <benchmark/benchmark.h>

#include "NoiseBenchCases.h"

namespace {

using bench::Block;
using bench::InputKind;

void SetPerSample(benchmark::State& state, int32_t size) {
    state.SetItemsProcessed(state.iterations() * size);
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * size,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <InputKind kind>
void ProcessNoise(benchmark::State& state) {
    const auto size = static_cast<int32_t>(state.range(0));
    Block block(kind, size);
    bench::NoiseUnderTest noise(block, kind);
    for (auto _ : state) {
        noise.Process(size);
        benchmark::DoNotOptimize(block.out.data());
        benchmark::ClobberMemory();
    }
    SetPerSample(state, size);
}

template <InputKind kind>
void NaiveLoop(benchmark::State& state) {
    const auto size = static_cast<int32_t>(state.range(0));
    Block block(kind, size);
    uint32_t random = 1;
    for (auto _ : state) {
        bench::NaiveLoop(block, random, static_cast<size_t>(size));
        benchmark::DoNotOptimize(block.out.data());
        benchmark::ClobberMemory();
    }
    SetPerSample(state, size);
}

void FloorLoop(benchmark::State& state) {
    const auto size = static_cast<int32_t>(state.range(0));
    Block block(InputKind::kConstant, size);
    const bench::FloorLoop floor;
    uint32_t random = 1;
    for (auto _ : state) {
        floor.Run(block, random);
        benchmark::DoNotOptimize(block.out.data());
        benchmark::ClobberMemory();
    }
    SetPerSample(state, size);
}

#define KRAKLE_BLOCK_SIZES ->Arg(16)->Arg(256)->Arg(1024)->Arg(4096)

BENCHMARK(FloorLoop) KRAKLE_BLOCK_SIZES;
BENCHMARK_TEMPLATE(ProcessNoise, InputKind::kConstant)->Name("ProcessNoise/constant") KRAKLE_BLOCK_SIZES;
BENCHMARK_TEMPLATE(ProcessNoise, InputKind::kGainVarying)->Name("ProcessNoise/gain_varying") KRAKLE_BLOCK_SIZES;
BENCHMARK_TEMPLATE(ProcessNoise, InputKind::kAllVarying)->Name("ProcessNoise/all_varying") KRAKLE_BLOCK_SIZES;
BENCHMARK_TEMPLATE(ProcessNoise, InputKind::kHeldSteps)->Name("ProcessNoise/held_steps") KRAKLE_BLOCK_SIZES;
BENCHMARK_TEMPLATE(NaiveLoop, InputKind::kConstant)->Name("NaiveLoop/constant") KRAKLE_BLOCK_SIZES;
BENCHMARK_TEMPLATE(NaiveLoop, InputKind::kGainVarying)->Name("NaiveLoop/gain_varying") KRAKLE_BLOCK_SIZES;
BENCHMARK_TEMPLATE(NaiveLoop, InputKind::kAllVarying)->Name("NaiveLoop/all_varying") KRAKLE_BLOCK_SIZES;
BENCHMARK_TEMPLATE(NaiveLoop, InputKind::kHeldSteps)->Name("NaiveLoop/held_steps") KRAKLE_BLOCK_SIZES;

}  // namespace

BENCHMARK_MAIN();
