// A control's value spread over the samples a chunk of the generator reads:
// only as many as the chunk takes are written, so a control that changes on
// every short block costs that block's samples, not a whole chunk.
#ifndef KRAKLE_FORMATS_DAW_CONSTANTINPUT_H
#define KRAKLE_FORMATS_DAW_CONSTANTINPUT_H

#include <cstdint>

#include "noise/kernels/NoiseKernels.h"
#include "noise/math/NoiseBits.h"

namespace krakle_daw {

// Samples rendered per call of the generator when an input is a constant:
// the pipeline's chunk, so that the buffers (three in every instance) stay
// small beside the instance's hot fields.
constexpr int32_t kChunk = noise::kChunkLanes;

struct ConstantInput {
    float samples[kChunk];
    uint32_t bits = 0;   // the value in samples[0..filled), as a bit pattern
    int32_t filled = 0;  // 0 to kChunk

    // samples[0..count) all hold value; count is at most kChunk.
    const float* Fill(float value, int32_t count) noexcept {
        const uint32_t value_bits = noise::BitsOf(value);
        if (value_bits != bits) {
            bits = value_bits;
            filled = 0;
        }
        for (; filled < count; ++filled) samples[filled] = value;
        return samples;
    }
};

}  // namespace krakle_daw

#endif
