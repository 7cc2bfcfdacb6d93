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

private:
    // Every cached stage value and sample: as when the tables change.
    void Forget() noexcept;

    StageMemo m_memo;
};

}  // namespace noise

#endif
