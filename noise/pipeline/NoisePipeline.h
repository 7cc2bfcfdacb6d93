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

#include "noise/pipeline/AngleScaleTable.h"
#include "noise/platform/IsaPlatform.h"
#include "noise/kernels/NoiseKernels.h"
#include "noise/pipeline/StageMemo.h"

namespace noise {

// What the pipeline keeps between blocks, all of it caches that change no
// sample: the memo of stage outputs and the held f's table of w.
struct PipelineCaches {
    StageMemo memo;
    AngleScaleTable scales;

    // Forget every cached value, as when the lookup tables change.
    void Invalidate() noexcept {
        memo.Invalidate();
        scales.Invalidate();
    }
};

// Each returns the state after count draws from state, count from 1 to
// kChunkLanes. A chunk whose inputs all keep their first sample's bits:
uint32_t KRAKLE_REGISTER_ARGS RenderHeldChunk(const NoiseKernels& kernels, PipelineCaches& caches, float gain,
                                              float range, float sparse, float* out, int32_t count,
                                              uint32_t state) noexcept;
// A chunk in which some input changes; held_inputs is the kernels' answer
// for it (kGainHeld | kRangeHeld | kSparseHeld, not all three).
uint32_t KRAKLE_REGISTER_ARGS RenderChangingChunk(const NoiseKernels& kernels, PipelineCaches& caches,
                                                  int32_t held_inputs, const float* gain, const float* range,
                                                  const float* sparse, float* out, int32_t count,
                                                  uint32_t state) noexcept;

// One chunk of count samples (1 to kChunkLanes). Inline: a host's short
// block is one chunk, and comes here from the instance's entry without the
// frame of a call in between.
KRAKLE_ALWAYS_INLINE uint32_t RenderOneChunk(const NoiseKernels& kernels, PipelineCaches& caches, const float* gain,
                                             const float* range, const float* sparse, float* out, int32_t count,
                                             uint32_t state) noexcept {
    const int32_t held_inputs = kernels.held_inputs(gain, range, sparse, count);
    if (held_inputs == kAllHeld)
        return RenderHeldChunk(kernels, caches, gain[0], range[0], sparse[0], out, count, state);
    return RenderChangingChunk(kernels, caches, held_inputs, gain, range, sparse, out, count, state);
}

// count >= 1 samples with these kernels, drawn from state, chunk by chunk;
// returns the state after count draws. out may be the same array as an
// input or start before one, but must not start inside one after its first
// sample.
uint32_t KRAKLE_REGISTER_ARGS RenderPipeline(const NoiseKernels& kernels, PipelineCaches& caches, const float* gain,
                                             const float* range, const float* sparse, float* out, int32_t count,
                                             uint32_t state) noexcept;

}  // namespace noise

#endif
