// One instance's noise: the entry every host of the noise arithmetic calls,
// the ZT module and the wrappers for other plug-in formats alike. It owns
// what an instance keeps between blocks (the memo of stage outputs and the
// table of held samples, both caches that change no sample; about 152 KB) and renders count samples
// from three input arrays into an output array. The random state is the
// caller's: CauchyNoise passes the thread's, a wrapper its instance's own.
#ifndef KRAKLE_NOISE_NOISEGENERATOR_H
#define KRAKLE_NOISE_NOISEGENERATOR_H

#include <cstdint>

#include "LookupTables.h"
#include "NoisePipeline.h"
#include "PlainNoise.h"
#include "RenderPath.h"

namespace noise {

class NoiseGenerator {
public:
    // Builds the shared lookup tables (once per process) and forgets every
    // cached setting. Call before the first Render; not on the audio thread
    // the first time in a process, since it computes the tables.
    void Start() noexcept;

    // Writes out[0..count) from gain, range and sparse [0..count), drawing
    // from state and advancing it by one draw per sample. out may be the
    // same array as an input, or overlap one at a shift (then rendered
    // sample by sample, each sample seeing the outputs before it). A count
    // of 0 or less reads, draws and writes nothing. Allocates nothing, locks
    // nothing. Inline: every block of a host, however short, comes this way.
    void Render(const float* gain, const float* range, const float* sparse, float* out, int32_t count,
                uint32_t& state) noexcept {
        if (count <= 0) return;
        const NoiseKernels* kernels = PipelineKernels();
        // One branch for the three tests: every host block takes it.
        const bool shifted =
            OverlapsAtShift(gain, out, count) | OverlapsAtShift(range, out, count) | OverlapsAtShift(sparse, out, count);
        if (!kernels || shifted) {
            RenderPlain(gain, range, sparse, out, count, state);
        } else {
            state = RenderPipeline(*kernels, m_caches, gain, range, sparse, out, count, state);
        }
        // Stage values computed before any table was built would go stale once it is.
        if (TanTableLast == 0) Forget();
    }

private:
    // Whether out overlaps the input at a shift: they share a sample without
    // being the same array. Same-array aliasing is fine for the pipeline,
    // which reads a chunk's inputs before writing its samples; a shifted
    // overlap is not, since each sample must see the outputs written before it.
    // With d = input - out (mod the address space), that is 0 < |d| < bytes.
    static bool OverlapsAtShift(const float* input, const float* out, int32_t count) noexcept {
        const uintptr_t d = reinterpret_cast<uintptr_t>(input) - reinterpret_cast<uintptr_t>(out);
        const uintptr_t bytes = static_cast<uintptr_t>(count) * sizeof(float);
        return (d - 1 < bytes - 1) | (0 - d - 1 < bytes - 1);
    }

    // Every cached stage value and sample: as when the tables change.
    void Forget() noexcept;

    PipelineCaches m_caches;
};

}  // namespace noise

#endif
