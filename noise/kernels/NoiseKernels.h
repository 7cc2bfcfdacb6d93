// The stages of the noise pipeline that run once per instruction set: a
// table of entries compiled for the baseline (SSE2 on x86) and, where the
// processor has it, for AVX2, giving the same bits. The pipeline's driver
// (NoisePipeline.cpp) reads the inputs, keeps the memo of stage outputs and
// takes f from the platform's power function; a kernel does the rest of a
// chunk, from the draws to the samples.
#ifndef KRAKLE_NOISE_NOISEKERNELS_H
#define KRAKLE_NOISE_NOISEKERNELS_H

#include <cstdint>

#include "noise/platform/IsaPlatform.h"

namespace noise {

// A chunk holds up to kChunkLanes samples. Every stage runs over whole
// groups of kLaneGroup lanes: the lanes past the chunk's samples repeat its
// last sample's inputs (their results are never stored, and their draws
// never advance the state).
constexpr int32_t kChunkLanes = 64;
constexpr int32_t kLaneGroup = 16;

// One chunk for a kernel. A stage whose inputs keep their bits over the
// chunk broadcasts the driver's value instead of computing it per lane.
struct ChunkJob {
    // In: the chunk's inputs, lanes entries each; each read only where its
    // stages are not held.
    const float* gain;
    const float* range;
    const double* f;  // f of each lane's Sparse
    int32_t count;    // samples, 1 to kChunkLanes
    int32_t lanes;    // count rounded up to whole groups
    bool sparse_held, gain_held;
    double held_f;  // f, when Sparse is held
    double core;    // the core tangent, when Sparse is held
    double h;       // h, when Sparse and Gain are held
    uint32_t state;  // the random state before the chunk
    float* out;      // count samples, written after every input is read: may be gain or range

    // Out: the state after count draws, and the last sample's stage values.
    uint32_t state_after;
    double last_core, last_h, last_w;
};

// Which inputs keep their first sample's bits over a chunk.
constexpr int32_t kGainHeld = 1, kRangeHeld = 2, kSparseHeld = 4;
constexpr int32_t kAllHeld = kGainHeld | kRangeHeld | kSparseHeld;

// Every entry takes its arguments in registers where the platform allows
// (KRAKLE_REGISTER_ARGS).
struct NoiseKernels {
    const char* name;
    // kGainHeld | kRangeHeld | kSparseHeld for the inputs whose count samples
    // (1 to kChunkLanes) all have the first one's bits.
    int32_t(KRAKLE_REGISTER_ARGS* held_inputs)(const float* gain, const float* range, const float* sparse,
                                                int32_t count) noexcept;
    void(KRAKLE_REGISTER_ARGS* render_chunk)(ChunkJob& job) noexcept;
    // count samples (1 to kChunkLanes) of one held setting, from the memo's
    // core tangent, h and w, written to out; returns the state after count
    // draws. The only kernel for a chunk whose three inputs are held:
    // render_chunk is for chunks in which some input changes.
    uint32_t(KRAKLE_REGISTER_ARGS* render_held)(double core, double h, double w, uint32_t state, float* out,
                                                int32_t count) noexcept;
    // The lookups over n arguments (n a multiple of kLaneGroup), for the tests
    // that prove each copy equal to FastTan and FastAtan.
    void(KRAKLE_REGISTER_ARGS* tan_array)(const double* x, double* result, int32_t n) noexcept;
    void(KRAKLE_REGISTER_ARGS* atan_array)(const double* x, double* result, int32_t n) noexcept;
    // f[j] = SparseCurve(s[j]) for n values (any n >= 0); s and f may be the same array.
    void(KRAKLE_REGISTER_ARGS* sparse_curve_array)(const double* s, double* f, int32_t n) noexcept;
};

const NoiseKernels& BaselineKernels() noexcept;
// The AVX2 copy, in x86 builds only; only for a processor and OS that
// support AVX2. RenderPath.h lists every set with its support.
const NoiseKernels& Avx2Kernels() noexcept;
// The AVX-512F copy, in x86-64 builds only (KRAKLE_AVX512_KERNELS); only for
// a processor and OS that support AVX-512F.
const NoiseKernels& Avx512Kernels() noexcept;

}  // namespace noise

#endif
