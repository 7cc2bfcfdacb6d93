/*
 * Keeps one process-wide kernel pointer, chosen during static initialization from a single
 * processor check; the test hook replaces it only after checking the path against that same
 * result.
 */
#include "noise/RenderPath.h"

#include <atomic>

#include "noise/platform/IsaPlatform.h"

namespace noise {
namespace {

const bool g_avx2 = platform::CpuSupportsAvx2();

const NoiseKernels& BestKernels() noexcept { return g_avx2 ? Avx2Kernels() : BaselineKernels(); }

}  // namespace

// Must stay below g_avx2: initializers here run top to bottom, and BestKernels reads that flag.
std::atomic<const NoiseKernels*> g_pipeline_kernels{&BestKernels()};

bool RenderPathSupported(RenderPath path) noexcept { return path != RenderPath::kAvx2 || g_avx2; }

bool SetRenderPathForTesting(RenderPath path) noexcept {
    if (!RenderPathSupported(path)) return false;
    // kAuto falls to the last branch, which reuses the stored flag instead of querying the
    // processor again.
    const NoiseKernels* kernels = path == RenderPath::kPlain      ? nullptr
                                  : path == RenderPath::kBaseline ? &BaselineKernels()
                                  : path == RenderPath::kAvx2     ? &Avx2Kernels()
                                                                  : &BestKernels();
    g_pipeline_kernels.store(kernels, std::memory_order_relaxed);
    return true;
}

}  // namespace noise
