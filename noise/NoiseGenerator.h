// One instance's noise: the entry every host of the noise arithmetic calls,
// the ZT module and the wrappers for other plug-in formats alike. It owns
// what an instance keeps between blocks (the memo of stage outputs and the
// held f's table of w, both caches that change no sample; about 24 KB, none
// of it growing with the time a setting is held) and renders count samples
// from three input arrays into an output array. The random state is the
// caller's: CauchyNoise passes the thread's, a wrapper its instance's own.
#ifndef KRAKLE_NOISE_NOISEGENERATOR_H
#define KRAKLE_NOISE_NOISEGENERATOR_H

#include <cstdint>

#include "noise/LookupTables.h"
#include "noise/pipeline/NoisePipeline.h"
#include "noise/PlainNoise.h"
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
        if (count <= 0) return;
        const NoiseKernels* kernels = PipelineKernels();
        // One branch for the three tests: every host block takes it.
        const bool lags = OutLagsInput(gain, out, count) | OutLagsInput(range, out, count) |
                          OutLagsInput(sparse, out, count);
        if (!kernels || lags) {
            RenderPlain(gain, range, sparse, out, count, state);
        } else {
            state = count <= kChunkLanes ? RenderOneChunk(*kernels, m_caches, gain, range, sparse, out, count, state)
                                         : RenderPipeline(*kernels, m_caches, gain, range, sparse, out, count, state);
        }
        // Stage values computed before any table was built would go stale once it is.
        if (TanTableLast == 0) Forget();
    }

private:
    // Whether out starts inside the input after its first byte: then some
    // sample's input is the output of a sample before it, which the pipeline
    // (it reads a chunk's inputs before writing its samples) would not see,
    // so the plain routine renders the block sample by sample. out at or
    // before the input's start overwrites only inputs already read, in either
    // order: the same array, or out a shift before the input, takes the
    // pipeline. With d = out - input (mod the address space): 0 < d < bytes.
    static bool OutLagsInput(const float* input, const float* out, int32_t count) noexcept {
        const uintptr_t d = reinterpret_cast<uintptr_t>(out) - reinterpret_cast<uintptr_t>(input);
        const uintptr_t bytes = static_cast<uintptr_t>(count) * sizeof(float);
        return d - 1 < bytes - 1;
    }

    // Every cached stage value and sample: as when the tables change.
    void Forget() noexcept;

    PipelineCaches m_caches;
};

}  // namespace noise

#endif
