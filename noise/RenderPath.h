// Which code renders the noise: the pipeline's kernels of the widest
// instruction set the processor supports, chosen once with cpuid, or for the
// tests any kernel set (or the plain routine) forced in turn. Every kernel
// set the library is built with is in one list, AllKernelSets(): the choice
// here and every test that checks the sets to the bit iterate it. The
// library reads no environment: the hook is a function of the linked
// library, and a host loading the plug-in always gets the processor's
// choice.
#ifndef KRAKLE_NOISE_RENDERPATH_H
#define KRAKLE_NOISE_RENDERPATH_H

#include <atomic>
#include <cstdint>

#include "noise/kernels/NoiseKernels.h"

namespace noise {

// One set of kernels, whether this processor and its OS can run it, and
// whether the processor's choice may take it (a set not yet checked to the
// bit on a processor that has it runs only when forced).
struct KernelSet {
    const NoiseKernels* kernels;
    bool supported;
    bool chosen_when_supported;
    const char* name() const noexcept { return kernels->name; }
};

// The sets in this build, from the baseline (always supported) to the
// widest; the pipeline takes the last supported one it may choose.
// Range-for over it.
struct KernelSetList {
    const KernelSet* first;
    int32_t count;
    const KernelSet* begin() const noexcept { return first; }
    const KernelSet* end() const noexcept { return first + count; }
};

// Every kernel set this build has: on x86 "baseline" (SSE2) and "avx2", and
// on x86-64 "avx512"; elsewhere the baseline alone (on WebAssembly with
// SIMD, its 128-bit lanes).
KernelSetList AllKernelSets() noexcept;

// The kernels every generator renders with, null for the plain routine;
// written only in RenderPath.cpp. A relaxed atomic: a plain load on the
// audio thread, and no data race with a test that forces a path between
// renders.
extern std::atomic<const NoiseKernels*> g_pipeline_kernels;

// The kernels the pipeline uses now, or null where every block goes
// through the plain routine.
inline const NoiseKernels* PipelineKernels() noexcept {
    return g_pipeline_kernels.load(std::memory_order_relaxed);
}

// The processor's choice: the last supported set of AllKernelSets() that it
// may choose.
const NoiseKernels& BestKernels() noexcept;

// For tests and benchmarks: every generator in the process renders with
// kernels (a set of AllKernelSets(), or null for the plain routine) until the
// next call; &BestKernels() restores the processor's choice. Returns false,
// and changes nothing, for a set this processor cannot run or one not in the
// list. Not for use while another thread renders.
bool ForceKernelsForTesting(const NoiseKernels* kernels) noexcept;

}  // namespace noise

#endif
