// The pipeline's kernels compiled for AVX2 (without FMA: every operation is
// rounded on its own, as in the baseline): the stages of NoiseStages.h over
// Double4, four doubles per instruction. Entered only where the processor
// and the OS support AVX2. Each entry realigns the stack, since a 32-bit
// Windows caller may hand it over aligned to 4 only and the AVX2 code may
// spill to aligned slots.
#define KRAKLE_ISA isa_avx2
#include "noise/kernels/NoiseKernels.h"
#include "noise/kernels/NoiseStages.h"
#include "noise/math/SparseCurve.h"
#include "noise/platform/IsaPlatform.h"

namespace noise {
namespace {

using Lanes = Double4;

KRAKLE_REALIGN_STACK int32_t KRAKLE_REGISTER_ARGS HeldInputs(const float* gain, const float* range,
                                                             const float* sparse, int32_t count) noexcept {
    return HeldInputsLanes<Lanes>(gain, range, sparse, count);
}

KRAKLE_REALIGN_STACK void KRAKLE_REGISTER_ARGS RenderChunk(ChunkJob& job) noexcept { RenderChunkLanes<Lanes>(job); }

KRAKLE_REALIGN_STACK uint32_t KRAKLE_REGISTER_ARGS RenderHeld(double core, double h, double w, uint32_t state,
                                                              float* out, int32_t count) noexcept {
    return RenderHeldLanes<Lanes>(core, h, w, state, out, count);
}

KRAKLE_REALIGN_STACK void KRAKLE_REGISTER_ARGS TanArray(const double* x, double* result, int32_t n) noexcept {
    TanArrayLanes<Lanes>(x, result, n);
}

KRAKLE_REALIGN_STACK void KRAKLE_REGISTER_ARGS AtanArray(const double* x, double* result, int32_t n) noexcept {
    AtanArrayLanes<Lanes>(x, result, n);
}

// Where pow has to decide, the baseline's SparseCurve is called, so that the
// platform's pow is reached as the baseline reaches it.
KRAKLE_REALIGN_STACK void KRAKLE_REGISTER_ARGS CurveArray(const double* s, double* f, int32_t n) noexcept {
    detail::SparseCurveArrayOf<Lanes>(s, f, n, BaselineSparseCurve);
}

constexpr NoiseKernels kKernels = {"avx2", HeldInputs, RenderChunk, RenderHeld, TanArray, AtanArray, CurveArray};

}  // namespace

const NoiseKernels& Avx2Kernels() noexcept { return kKernels; }

}  // namespace noise
