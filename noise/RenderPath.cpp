#include "noise/RenderPath.h"

#include <atomic>

#include "noise/platform/IsaPlatform.h"

namespace noise {
namespace {

#if KRAKLE_X86
#if KRAKLE_AVX512_KERNELS
// The AVX-512 kernels have been built and checked against the others only
// on processors without AVX-512: until the tests (which force every
// supported set) have passed on one that has it, the processor's choice
// stays AVX2 there.
constexpr bool kAvx512CheckedOnItsProcessor = false;
#endif

const KernelSet kKernelSets[] = {
    {&BaselineKernels(), true, true},
    {&Avx2Kernels(), platform::CpuSupportsAvx2(), true},
#if KRAKLE_AVX512_KERNELS
    {&Avx512Kernels(), platform::CpuSupportsAvx512(), kAvx512CheckedOnItsProcessor},
#endif
};
#else
const KernelSet kKernelSets[] = {{&BaselineKernels(), true, true}};
#endif
constexpr int32_t kKernelSetCount = static_cast<int32_t>(sizeof kKernelSets / sizeof kKernelSets[0]);

const NoiseKernels* Best() noexcept {
    const NoiseKernels* best = kKernelSets[0].kernels;
    for (const KernelSet& set : kKernelSets)
        if (set.supported && set.chosen_when_supported) best = set.kernels;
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
