// The pipeline's kernels compiled for AVX2 (without FMA: every operation is
// rounded on its own, as in the baseline): the stages of Avx2Stages.h, four
// doubles per instruction. Entered only where the processor and the OS
// support AVX2. Each entry realigns the stack, since a 32-bit Windows caller
// may hand it over aligned to 4 only and the AVX2 code may spill to aligned
// slots.
#define KRAKLE_ISA isa_avx2
#include "noise/kernels/Avx2Stages.h"
#include "noise/kernels/KernelTable.h"
#include "noise/math/SparseCurve.h"

namespace noise {
namespace {

void SparseCurveArray4(const double* s, double* f, int32_t n) noexcept {
    detail::SparseCurveArrayOf<Double4>(s, f, n, BaselineSparseCurve);
}

KRAKLE_KERNEL_TABLE(kKernels, "avx2", KRAKLE_REALIGN_STACK, HeldInputs8, RenderChunkStages4, RenderHeldStages4,
                    TanArrayStages4, AtanArrayStages4, SparseCurveArray4);

}  // namespace

const NoiseKernels& Avx2Kernels() noexcept { return kKernels; }

}  // namespace noise
