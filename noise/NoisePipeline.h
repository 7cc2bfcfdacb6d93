// The noise routine as one staged pipeline over chunks of up to kChunkLanes
// samples: draws -> f and the core tangent -> h -> the arctangent -> w ->
// the angle -> the second tangent -> the sample. This driver reads a chunk's
// inputs (all of them before any output is written), tells which of them
// keep their bits over the chunk, takes f from the power function only where
// Sparse changes, brings the memo up to date for the stages whose inputs are
// held, and hands the rest to the kernels of the active instruction set.
#ifndef KRAKLE_NOISE_NOISEPIPELINE_H
#define KRAKLE_NOISE_NOISEPIPELINE_H

#include <cstdint>

#include "AngleScaleTable.h"
#include "HeldSamples.h"
#include "IsaPlatform.h"
#include "NoiseKernels.h"
#include "StageMemo.h"

namespace noise {

// count >= 1 samples with these kernels. out may be the same array as an
// input, but must not overlap one at a shift.
void KRAKLE_REGISTER_ARGS RenderPipeline(const NoiseKernels& kernels, StageMemo& memo, AngleScaleTable& scales,
                                         HeldSamples& held, const float* gain, const float* range,
                                         const float* sparse, float* out, int32_t count, uint32_t& state) noexcept;

}  // namespace noise

#endif
