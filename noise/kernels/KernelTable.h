// One instruction set's table of kernels, written once for every set: each
// entry forwards to the stage function its unit names, with the platform's
// register arguments and the unit's entry attribute (ENTRY: the stack
// realignment of a unit built for a wider instruction set, or nothing).
// Expand it in the unit's unnamed namespace, so that no two units' entries
// meet at link time.
#ifndef KRAKLE_NOISE_KERNELTABLE_H
#define KRAKLE_NOISE_KERNELTABLE_H

#include <cstdint>

#include "noise/kernels/NoiseKernels.h"
#include "noise/platform/IsaPlatform.h"

#define KRAKLE_KERNEL_TABLE(table, name, ENTRY, held_inputs, render_chunk, render_held, tan_array, atan_array,     \
                            sparse_curve_array)                                                                    \
    ENTRY int32_t KRAKLE_REGISTER_ARGS HeldInputsEntry(const float* gain, const float* range, const float* sparse, \
                                                       int32_t count) noexcept {                                   \
        return held_inputs(gain, range, sparse, count);                                                            \
    }                                                                                                              \
    ENTRY void KRAKLE_REGISTER_ARGS RenderChunkEntry(ChunkJob& job) noexcept { render_chunk(job); }                \
    ENTRY uint32_t KRAKLE_REGISTER_ARGS RenderHeldEntry(double core, double h, double w, uint32_t state,           \
                                                        float* out, int32_t count) noexcept {                      \
        return render_held(core, h, w, state, out, count);                                                         \
    }                                                                                                              \
    ENTRY void KRAKLE_REGISTER_ARGS TanArrayEntry(const double* x, double* result, int32_t n) noexcept {           \
        tan_array(x, result, n);                                                                                   \
    }                                                                                                              \
    ENTRY void KRAKLE_REGISTER_ARGS AtanArrayEntry(const double* x, double* result, int32_t n) noexcept {          \
        atan_array(x, result, n);                                                                                  \
    }                                                                                                              \
    ENTRY void KRAKLE_REGISTER_ARGS CurveArrayEntry(const double* s, double* f, int32_t n) noexcept {              \
        sparse_curve_array(s, f, n);                                                                               \
    }                                                                                                              \
    constexpr NoiseKernels table = {name,          HeldInputsEntry, RenderChunkEntry, RenderHeldEntry,             \
                                    TanArrayEntry, AtanArrayEntry,   CurveArrayEntry}

// The empty entry attribute, for a unit of the baseline instruction set.
#define KRAKLE_PLAIN_ENTRY

#endif
