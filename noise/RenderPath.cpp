#include "noise/RenderPath.h"

#include <atomic>

#include "noise/platform/IsaPlatform.h"

namespace noise {
namespace {

#if KRAKLE_X86
const KernelSet kKernelSets[] = {
    {&BaselineKernels(), true},
    {&Avx2Kernels(), platform::CpuSupportsAvx2()},
};
#else
const KernelSet kKernelSets[] = {{&BaselineKernels(), true}};
#endif
constexpr int32_t kKernelSetCount = static_cast<int32_t>(sizeof kKernelSets / sizeof kKernelSets[0]);

const NoiseKernels* Best() noexcept {
    const NoiseKernels* best = kKernelSets[0].kernels;
    for (const KernelSet& set : kKernelSets)
        if (set.supported) best = set.kernels;
    return best;
}

}  // namespace

KernelSetList AllKernelSets() noexcept { return {kKernelSets, kKernelSetCount}; }

std::atomic<const NoiseKernels*> g_pipeline_kernels{Best()};

const NoiseKernels& BestKernels() noexcept { return *Best(); }

bool ForceKernelsForTesting(const NoiseKernels* kernels) noexcept {
    bool known = kernels == nullptr;
    for (const KernelSet& set : kKernelSets)
        if (set.kernels == kernels) known = set.supported;
    if (!known) return false;
    g_pipeline_kernels.store(kernels, std::memory_order_relaxed);
    return true;
}

}  // namespace noise
