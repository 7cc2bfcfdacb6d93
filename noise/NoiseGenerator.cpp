#include "NoiseGenerator.h"

#include <cstdint>

#include "LookupTables.h"
#include "NoisePipeline.h"
#include "PlainNoise.h"
#include "RenderPath.h"

namespace noise {
namespace {

// Whether out overlaps the input at a shift: they share a sample without
// being the same array. Same-array aliasing is fine for the pipeline, which
// reads a chunk's inputs before writing its samples; a shifted overlap is
// not, since each sample must see the outputs written before it.
bool OverlapsAtShift(const float* input, const float* out, int32_t count) noexcept {
    const uintptr_t in_start = reinterpret_cast<uintptr_t>(input), out_start = reinterpret_cast<uintptr_t>(out);
    const uintptr_t bytes = static_cast<uintptr_t>(count) * sizeof(float);
    return in_start != out_start && in_start < out_start + bytes && out_start < in_start + bytes;
}

}  // namespace

void NoiseGenerator::Start() noexcept {
    EnsureLookupTables();
    m_memo.Invalidate();
    m_angle_scales.Invalidate();
    m_held_samples.Invalidate();
}

void NoiseGenerator::Render(const float* gain, const float* range, const float* sparse, float* out,
                            int32_t count, uint32_t& state) noexcept {
    if (count <= 0) return;
    const NoiseKernels* kernels = PipelineKernels();
    if (!kernels || OverlapsAtShift(gain, out, count) || OverlapsAtShift(range, out, count) ||
        OverlapsAtShift(sparse, out, count)) {
        RenderPlain(gain, range, sparse, out, count, state);
    } else {
        RenderPipeline(*kernels, m_memo, m_angle_scales, m_held_samples, gain, range, sparse, out, count, state);
    }
    // Stage values computed before any table was built would go stale once it is.
    if (TanTableLast == 0) {
        m_memo.Invalidate();
        m_angle_scales.Invalidate();
        m_held_samples.Invalidate();
    }
}

}  // namespace noise
