// The pipeline's kernels compiled for the baseline instruction set, which
// every processor the library runs on has: the stages of NoiseStages.h over
// Double2, two doubles per instruction (SSE2 on x86, a plain pair
// elsewhere), two of them at a time (LanePair) on x86-64 and in
// WebAssembly's SIMD build.
#include "noise/kernels/NoiseKernels.h"
#include "noise/kernels/NoiseStages.h"
#include "noise/math/SparseCurve.h"
#include "noise/platform/IsaPlatform.h"

namespace noise {
namespace {

// With sixteen vector registers (x86-64) a pair of Double2 keeps two
// independent chains of every stage in flight; with eight (32-bit x86) the
// pair's values spill, and one Double2 measured faster (docs/performance.md,
// "Measurement notes"). In WebAssembly's SIMD build the pair also halves
// the loops' own work per sample (an interrupt check, the index and address
// arithmetic of each iteration), its four indices in one register
// (kernels/LaneOps.h). A plain pair: one Double2.
#if defined(KRAKLE_DOUBLE2_WASM) || KRAKLE_X86_64
using Lanes = LanePair<Double2>;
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

// Four lanes a step (two Double2) with SSE2 on x86, where one Double2 at a
// time waits on the power step's chain; two elsewhere: over four,
// WebAssembly's code measured no faster (V8 keeps fewer of the curve's
// constants in registers).
void KRAKLE_REGISTER_ARGS CurveArray(const double* s, double* f, int32_t n) noexcept { SparseCurveArray(s, f, n); }

constexpr NoiseKernels kKernels = {"baseline", HeldInputs, RenderChunk, RenderHeld, TanArray, AtanArray, CurveArray};

}  // namespace

const NoiseKernels& BaselineKernels() noexcept { return kKernels; }

double BaselineSparseCurve(double s) noexcept { return SparseCurve(s); }

}  // namespace noise
