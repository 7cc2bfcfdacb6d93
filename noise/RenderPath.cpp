#include "RenderPath.h"

#include <atomic>

#include "IsaPlatform.h"

namespace noise {
namespace {

const bool g_avx2 = platform::CpuSupportsAvx2();

const NoiseKernels& BestKernels() noexcept { return g_avx2 ? Avx2Kernels() : BaselineKernels(); }

// Relaxed atomics: a plain load on the audio thread, and no data race with a
// test that forces a path between renders.
std::atomic<const NoiseKernels*> g_kernels{nullptr};
std::atomic<bool> g_plain{false};

}  // namespace

const NoiseKernels& ActiveKernels() noexcept {
    const NoiseKernels* kernels = g_kernels.load(std::memory_order_relaxed);
    return kernels ? *kernels : BestKernels();
}

bool PlainPathForced() noexcept { return g_plain.load(std::memory_order_relaxed); }

bool RenderPathSupported(RenderPath path) noexcept { return path != RenderPath::kAvx2 || g_avx2; }

bool SetRenderPathForTesting(RenderPath path) noexcept {
    if (!RenderPathSupported(path)) return false;
    g_plain.store(path == RenderPath::kPlain, std::memory_order_relaxed);
    const NoiseKernels* kernels = path == RenderPath::kBaseline ? &BaselineKernels()
                                  : path == RenderPath::kAvx2   ? &Avx2Kernels()
                                                                : nullptr;
    g_kernels.store(kernels, std::memory_order_relaxed);
    return true;
}

}  // namespace noise
