// The pipeline's kernels compiled for the baseline instruction set (SSE2 on
// x86), which every processor the library runs on has.
#include "noise/kernels/KernelTable.h"
#include "noise/kernels/NoiseStages.h"
#include "noise/math/SparseCurve.h"

namespace noise {
namespace {

KRAKLE_KERNEL_TABLE(kKernels, "baseline", KRAKLE_PLAIN_ENTRY, HeldInputsStage, RenderChunkStages, RenderHeldStages,
                    TanArrayStage, AtanArrayStage, SparseCurveArray);

}  // namespace

const NoiseKernels& BaselineKernels() noexcept { return kKernels; }

double BaselineSparseCurve(double s) noexcept { return SparseCurve(s); }

}  // namespace noise
