#include "RenderPath.h"

#include <atomic>

#include "IsaPlatform.h"

namespace noise {
namespace {

const bool g_avx2 = platform::CpuSupportsAvx2();

const NoiseKernels& BestKernels() noexcept { return g_avx2 ? Avx2Kernels() : BaselineKernels(); }

// A relaxed atomic: a plain load on the audio thread, and no data race with
// a test that forces a path between renders. Null: the plain routine.
std::atomic<const NoiseKernels*> g_kernels{&BestKernels()};

}  // namespace

const NoiseKernels* PipelineKernels() noexcept { return g_kernels.load(std::memory_order_relaxed); }

bool RenderPathSupported(RenderPath path) noexcept { return path != RenderPath::kAvx2 || g_avx2; }

bool SetRenderPathForTesting(RenderPath path) noexcept {
    if (!RenderPathSupported(path)) return false;
    const NoiseKernels* kernels = path == RenderPath::kPlain      ? nullptr
                                  : path == RenderPath::kBaseline ? &BaselineKernels()
                                  : path == RenderPath::kAvx2     ? &Avx2Kernels()
                                                                  : &BestKernels();
    g_kernels.store(kernels, std::memory_order_relaxed);
    return true;
}

}  // namespace noise
