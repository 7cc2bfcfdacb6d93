// The pipeline's kernels compiled for AVX-512F (without FMA, as the others):
// the stages of NoiseStages.h over Double8, eight doubles per instruction,
// whose division has twice the throughput of AVX2's. The power function's
// array form stays over Double4. Entered only where the processor and the
// OS support AVX-512F; built for x86-64 only (on 32-bit x86, with eight
// vector registers, it has not been measured faster than AVX2).
#define KRAKLE_ISA isa_avx512
#include "noise/kernels/NoiseKernels.h"
#include "noise/kernels/NoiseStages.h"
#include "noise/math/SparseCurve.h"
#include "noise/platform/IsaPlatform.h"

namespace noise {
namespace {

using Lanes = Double8;

int32_t HeldInputs(const float* gain, const float* range, const float* sparse, int32_t count) noexcept {
    return HeldInputsLanes<Lanes>(gain, range, sparse, count);
}

void RenderChunk(ChunkJob& job) noexcept { RenderChunkLanes<Lanes>(job); }

uint32_t RenderHeld(double core, double h, double w, uint32_t state, float* out, int32_t count) noexcept {
    return RenderHeldLanes<Lanes>(core, h, w, state, out, count);
}

void TanArray(const double* x, double* result, int32_t n) noexcept { TanArrayLanes<Lanes>(x, result, n); }

void AtanArray(const double* x, double* result, int32_t n) noexcept { AtanArrayLanes<Lanes>(x, result, n); }

// Where pow has to decide, the baseline's SparseCurve is called, so that the
// platform's pow is reached as the baseline reaches it.
void CurveArray(const double* s, double* f, int32_t n) noexcept {
    detail::SparseCurveArrayOf<Double4>(s, f, n, BaselineSparseCurve);
}

constexpr NoiseKernels kKernels = {"avx512", HeldInputs, RenderChunk, RenderHeld, TanArray, AtanArray, CurveArray};

}  // namespace

const NoiseKernels& Avx512Kernels() noexcept { return kKernels; }

}  // namespace noise
