// The pipeline's kernels compiled for the baseline instruction set, which
// every processor the library runs on has: the stages of NoiseStages.h over
// Double2, two doubles per instruction (SSE2 on x86, a plain pair
// elsewhere), and on WebAssembly's SIMD build over Double2x2, two of its
// two-double registers per step.
#include "noise/kernels/NoiseKernels.h"
#include "noise/kernels/NoiseStages.h"
#include "noise/math/SparseCurve.h"
#include "noise/platform/IsaPlatform.h"

namespace noise {
namespace {

#if defined(KRAKLE_DOUBLE2_WASM)
using Lanes = Double2x2;  // four lanes a step in two registers (math/Double2.h)
#else
using Lanes = Double2;
#endif

int32_t KRAKLE_REGISTER_ARGS HeldInputs(const float* gain, const float* range, const float* sparse,
                                        int32_t count) noexcept {
    return HeldInputsLanes<Lanes>(gain, range, sparse, count);
}

void KRAKLE_REGISTER_ARGS RenderChunk(ChunkJob& job) noexcept { RenderChunkLanes<Lanes>(job); }

uint32_t KRAKLE_REGISTER_ARGS RenderHeld(double core, double h, double w, uint32_t state, float* out,
                                         int32_t count) noexcept {
    return RenderHeldLanes<Lanes>(core, h, w, state, out, count);
}

void KRAKLE_REGISTER_ARGS TanArray(const double* x, double* result, int32_t n) noexcept {
    TanArrayLanes<Lanes>(x, result, n);
}

void KRAKLE_REGISTER_ARGS AtanArray(const double* x, double* result, int32_t n) noexcept {
    AtanArrayLanes<Lanes>(x, result, n);
}

// Two lanes a step on every target: over four, WebAssembly's code measured
// no faster (V8 keeps fewer of the curve's constants in registers).
void KRAKLE_REGISTER_ARGS CurveArray(const double* s, double* f, int32_t n) noexcept { SparseCurveArray(s, f, n); }

constexpr NoiseKernels kKernels = {"baseline", HeldInputs, RenderChunk, RenderHeld, TanArray, AtanArray, CurveArray};

}  // namespace

const NoiseKernels& BaselineKernels() noexcept { return kKernels; }

double BaselineSparseCurve(double s) noexcept { return SparseCurve(s); }

}  // namespace noise
