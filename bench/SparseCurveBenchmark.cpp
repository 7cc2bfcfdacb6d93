// f = 1 - 2^(-s) per value, s = Sparse * 10 with Sparse uniform in [0, 2]:
// the platform's pow (the floor these are ratios to), the fast scalar form,
// the two-at-a-time array form of the header and the array forms of the
// pipeline's kernels (baseline, and AVX2 where the processor has it), in one
// run. The counter "fallback" is
// the share of values where pow decides.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "noise/kernels/NoiseKernels.h"
#include "noise/RenderPath.h"
#include "noise/math/SparseCurve.h"

namespace {

constexpr int kValues = 1024;

const std::vector<double>& Values() {
    static const std::vector<double> values = [] {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> sparse(0.0f, 2.0f);
        std::vector<double> s(kValues);
        for (double& v : s) v = static_cast<double>(sparse(random)) * 10.0;
        return s;
    }();
    return values;
}

void BM_Pow(benchmark::State& state) {
    const std::vector<double>& s = Values();
    std::vector<double> f(kValues);
    for (auto _ : state) {
        for (int j = 0; j < kValues; ++j) f[j] = 1.0 - std::pow(2.0, -s[j]);
        benchmark::DoNotOptimize(f.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_SparseCurve(benchmark::State& state) {
    const std::vector<double>& s = Values();
    std::vector<double> f(kValues);
    for (auto _ : state) {
        for (int j = 0; j < kValues; ++j) f[j] = noise::SparseCurve(s[j]);
        benchmark::DoNotOptimize(f.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
    int fallbacks = 0;
    for (double v : s) {
        double unused;
        fallbacks += noise::detail::FastSparseCurve(v, unused) ? 0 : 1;
    }
    state.counters["fallback"] = static_cast<double>(fallbacks) / kValues;
}

void BM_SparseCurveArray(benchmark::State& state) {
    const std::vector<double>& s = Values();
    std::vector<double> f(kValues);
    for (auto _ : state) {
        noise::SparseCurveArray(s.data(), f.data(), kValues);
        benchmark::DoNotOptimize(f.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

// Argument i: the form of the i-th set of noise::AllKernelSets().
void BM_KernelCurveArray(benchmark::State& state) {
    const noise::KernelSetList sets = noise::AllKernelSets();
    if (state.range(0) >= sets.count) {
        state.SkipWithError("no such kernel set in this build");
        return;
    }
    const noise::KernelSet& set = sets.first[state.range(0)];
    if (!set.supported) {
        state.SkipWithError("this processor does not support the kernel set");
        return;
    }
    state.SetLabel(set.name());
    const noise::NoiseKernels& kernels = *set.kernels;
    const std::vector<double>& s = Values();
    std::vector<double> f(kValues);
    for (auto _ : state) {
        kernels.sparse_curve_array(s.data(), f.data(), kValues);
        benchmark::DoNotOptimize(f.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

BENCHMARK(BM_Pow);
BENCHMARK(BM_SparseCurve);
BENCHMARK(BM_SparseCurveArray);
BENCHMARK(BM_KernelCurveArray)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
