// One instance's noise: the entry every host of the noise arithmetic calls,
// the ZT module and the wrappers for other plug-in formats alike. It owns
// what an instance keeps between blocks, the memo of stage outputs (a cache
// that changes no sample; 112 bytes, none of it growing with the time a
// setting is held), and renders count samples from three input
// arrays into an output array. The random state is the caller's:
// CauchyNoise passes the thread's, a wrapper its instance's own.
#ifndef KRAKLE_NOISE_NOISEGENERATOR_H
#define KRAKLE_NOISE_NOISEGENERATOR_H

#include <cstdint>

#include "noise/LookupTables.h"
#include "noise/pipeline/NoisePipeline.h"
#include "noise/RenderPath.h"

namespace noise {

class NoiseGenerator {
public:
    // Builds the shared lookup tables (once per process) and forgets every
    // cached setting. Call before the first Render; not on the audio thread
    // the first time in a process, since it computes the tables.
    void Start() noexcept;

    // Writes out[0..count) from gain, range and sparse [0..count), drawing
    // from state and advancing it by one draw per sample. out may be the
    // same array as an input, or overlap one at a shift; each sample sees
    // the outputs written before it, as if rendered sample by sample. A
    // count of 0 or less reads, draws and writes nothing. Allocates nothing,
    // locks nothing. Inline, always: every block of a host, however short,
    // comes this way.
    KRAKLE_ALWAYS_INLINE void Render(const float* gain, const float* range, const float* sparse, float* out,
                                     int32_t count, uint32_t& state) noexcept {
        // Every path a block can take is chosen there (pipeline/NoisePipeline.h).
        RenderBlock(PipelineKernels(), m_memo, gain, range, sparse, out, count, state);
    }

    // Render for inputs held over the block: out[0..count) and state as
    // Render gives them for arrays holding gain, range and sparse, without
    // the arrays or their test for one value. For hosts that know their
    // inputs are held (a control read once a block).
    KRAKLE_ALWAYS_INLINE void RenderHeld(float gain, float range, float sparse, float* out, int32_t count,
                                         uint32_t& state) noexcept {
        const NoiseKernels* kernels = PipelineKernels();
        for (int32_t done = 0; done < count;) {
            const int32_t chunk = count - done < kChunkLanes ? count - done : kChunkLanes;
            if (kernels) {
                state = RenderHeldChunk(*kernels, m_memo, gain, range, sparse, out + done, chunk, state);
            } else {  // the plain routine takes arrays
                float held[3][kChunkLanes];
                for (int32_t i = 0; i < chunk; ++i) {
                    held[0][i] = gain;
                    held[1][i] = range;
                    held[2][i] = sparse;
                }
                RenderPlain(held[0], held[1], held[2], out + done, chunk, state);
            }
            done += chunk;
        }
    }

private:
    // Every cached stage value and sample: as when the tables change.
    void Forget() noexcept;

    StageMemo m_memo;
};

}  // namespace noise

#endif
