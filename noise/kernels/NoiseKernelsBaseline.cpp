// The pipeline's kernels compiled for the baseline instruction set (SSE2 on
// x86), which every processor the library runs on has.
#include "noise/platform/IsaPlatform.h"
#include "noise/kernels/NoiseKernels.h"
#include "noise/kernels/NoiseStages.h"
#include "noise/math/SparseCurve.h"

namespace noise {
namespace {

int32_t KRAKLE_REGISTER_ARGS HeldInputs(const float* gain, const float* range, const float* sparse,
                                        int32_t count) noexcept {
    return HeldInputsStage(gain, range, sparse, count);
}
void KRAKLE_REGISTER_ARGS RenderChunk(ChunkJob& job) noexcept { RenderChunkStages(job); }
uint32_t KRAKLE_REGISTER_ARGS RenderHeld(double core, double h, double w, uint32_t state, float* out,
                                         int32_t count) noexcept {
    return RenderHeldStages(core, h, w, state, out, count);
}
void KRAKLE_REGISTER_ARGS FillAngleScales(double f, double* w) noexcept { FillAngleScalesStages(f, w); }
void KRAKLE_REGISTER_ARGS TanArray(const double* x, double* result, int32_t n) noexcept { TanArrayStage(x, result, n); }
void KRAKLE_REGISTER_ARGS AtanArray(const double* x, double* result, int32_t n) noexcept {
    AtanArrayStage(x, result, n);
}
void KRAKLE_REGISTER_ARGS CurveArray(const double* s, double* f, int32_t n) noexcept { SparseCurveArray(s, f, n); }

constexpr NoiseKernels kKernels = {"baseline", HeldInputs, RenderChunk, RenderHeld,
                                   FillAngleScales, TanArray,    AtanArray,  CurveArray};

}  // namespace

const NoiseKernels& BaselineKernels() noexcept { return kKernels; }

double BaselineSparseCurve(double s) noexcept { return SparseCurve(s); }

}  // namespace noise
