// Which code renders the noise: the pipeline's kernels for the best
// instruction set the processor supports, chosen once with cpuid, or for
// the tests any path forced in turn. The library reads no environment: the
// hook is a function of the linked library, and a host loading the plug-in
// always gets the processor's choice.
#ifndef KRAKLE_NOISE_RENDERPATH_H
#define KRAKLE_NOISE_RENDERPATH_H

#include <atomic>

#include "noise/kernels/NoiseKernels.h"

namespace noise {

enum class RenderPath {
    kAuto,      // the pipeline, AVX2 where supported, else the baseline
    kPlain,     // the plain per-sample routine for every block
    kBaseline,  // the pipeline with the baseline kernels
    kAvx2,      // the pipeline with the AVX2 kernels
};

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

// Whether this processor can run the path (kAvx2 needs AVX2 and its OS support).
bool RenderPathSupported(RenderPath path) noexcept;

// For tests: forces a path for every generator in the process until the next
// call; kAuto restores the processor's choice. Returns false, and changes
// nothing, for a path the processor cannot run. Not for use while another
// thread renders.
bool SetRenderPathForTesting(RenderPath path) noexcept;

}  // namespace noise

#endif
