// The independent model of the noise arithmetic (model/) run over a
// block, sample by sample: what the plain steps cost without any fast path.
#ifndef KRAKLE_BENCH_MODELLOOP_H
#define KRAKLE_BENCH_MODELLOOP_H

#include <cstdint>

#include "BenchInputs.h"
#include "model/ReferenceNoise.h"

namespace bench {

class ModelLoop {
public:
    void Run(BlockRing& ring, int32_t block) {
        const float* gain = ring.Gain(block);
        const float* range = ring.Range(block);
        const float* sparse = ring.Sparse(block);
        float* out = ring.Out(block);
        for (int32_t i = 0; i < ring.size(); ++i) out[i] = reference::Sample(gain[i], range[i], sparse[i], m_draws.Next());
    }

private:
    reference::Draws m_draws;
};

}  // namespace bench

#endif
