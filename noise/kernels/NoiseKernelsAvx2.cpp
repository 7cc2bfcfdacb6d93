// The pipeline's kernels compiled for AVX2 (without FMA: every operation is
// rounded on its own, as in the baseline): the stages of Avx2Stages.h, four
// doubles per instruction. Entered only where the processor and the OS
// support AVX2. Each entry realigns the stack, since a 32-bit Windows caller
// may hand it over aligned to 4 only and the AVX2 code may spill to aligned
// slots.
#define KRAKLE_ISA isa_avx2
#include "noise/kernels/Avx2Stages.h"
#include "noise/platform/IsaPlatform.h"
#include "noise/kernels/NoiseKernels.h"
#include "noise/math/SparseCurve.h"

namespace noise {
namespace {

KRAKLE_REALIGN_STACK int32_t KRAKLE_REGISTER_ARGS HeldInputs(const float* gain, const float* range,
                                                             const float* sparse, int32_t count) noexcept {
    return HeldInputs8(gain, range, sparse, count);
}
KRAKLE_REALIGN_STACK void KRAKLE_REGISTER_ARGS RenderChunk(ChunkJob& job) noexcept { RenderChunkStages4(job); }
KRAKLE_REALIGN_STACK uint32_t KRAKLE_REGISTER_ARGS RenderHeld(double core, double h, double w, uint32_t state,
                                                              float* out, int32_t count) noexcept {
    return RenderHeldStages4(core, h, w, state, out, count);
}
KRAKLE_REALIGN_STACK void KRAKLE_REGISTER_ARGS FillAngleScales(double f, double* w) noexcept {
    FillAngleScalesStages4(f, w);
}
KRAKLE_REALIGN_STACK void KRAKLE_REGISTER_ARGS TanArray(const double* x, double* result, int32_t n) noexcept {
    TanArrayStages4(x, result, n);
}
KRAKLE_REALIGN_STACK void KRAKLE_REGISTER_ARGS AtanArray(const double* x, double* result, int32_t n) noexcept {
    AtanArrayStages4(x, result, n);
}
KRAKLE_REALIGN_STACK void KRAKLE_REGISTER_ARGS CurveArray(const double* s, double* f, int32_t n) noexcept {
    detail::SparseCurveArrayOf<Double4>(s, f, n, BaselineSparseCurve);
}

constexpr NoiseKernels kKernels = {"avx2",          HeldInputs, RenderChunk, RenderHeld,
                                   FillAngleScales, TanArray,   AtanArray,   CurveArray};

}  // namespace

const NoiseKernels& Avx2Kernels() noexcept { return kKernels; }

}  // namespace noise
