// The stages of the noise pipeline over the lanes of one chunk, for the
// baseline kernels: draws -> the core tangent -> h -> the arctangent -> w ->
// the angle -> the second tangent -> the sample. Each stage is one loop over
// whole groups of lanes, without jumps, which compilers vectorise; a stage
// whose inputs are held broadcasts its value instead. The AVX2 kernels run
// the same stages written with intrinsics (Avx2Stages.h) and share the
// scalar steps here.
//
// Everything here has internal linkage (static): each instruction set's
// translation unit includes this header and compiles its own copy, and no
// out-of-line copy of one may stand in for the other's. Nothing from the
// standard library with external linkage is called for the same reason.
#ifndef KRAKLE_NOISE_NOISESTAGES_H
#define KRAKLE_NOISE_NOISESTAGES_H

#include <cstdint>

#include "noise/kernels/LookupForms.h"
#include "noise/NoiseConstants.h"
#include "noise/kernels/NoiseKernels.h"

namespace noise {

// The random source's step, and its jumps: the state j steps after s is
// s * multiplier[j] + increment[j] (mod 2^32), so that every lane's draw
// comes from the chunk's first state at once, without a chain of steps.
struct DrawJumps {
    uint32_t multiplier[kChunkLanes + 1];
    uint32_t increment[kChunkLanes + 1];

    constexpr DrawJumps() : multiplier(), increment() {
        multiplier[0] = 1u;
        increment[0] = 0u;
        for (int32_t j = 1; j <= kChunkLanes; ++j) {
            multiplier[j] = multiplier[j - 1] * 214013u;
            increment[j] = increment[j - 1] * 214013u + 2531011u;
        }
    }
};

static constexpr DrawJumps kDrawJumps{};

// The draw of the state after a step: bits 16 to 30.
static inline int32_t DrawOfState(uint32_t state) noexcept { return static_cast<int32_t>((state >> 16) & 0x7FFFu); }

// (k / 32767.0 - 0.5) * pi for a draw k, without the division: k / 32768 is
// exact, and adding its product with 1 / 32767 rounds to the same double as
// the quotient for every k from 0 to 32767 (checked for all of them).
static inline double DrawAngle(int32_t k) noexcept {
    const double t = k * (1.0 / 32768.0);
    const double u = t + t * (1.0 / kDrawScale);
    return (u - 0.5) * kPi;
}

// step(j) for every lane j; lanes is a whole number of groups, so the
// vectorised loop needs no remainder.
template <class Step>
static inline void ForLanes(int32_t lanes, Step step) noexcept {
    for (int32_t j = 0; j < lanes; ++j) step(j);
}

// The steps of the arithmetic between the lookups, each written once: for
// the stages' lanes and for the driver's values of held stages alike.
// The core tangent's argument, pi/2 f.
static inline double CoreArgument(double f) noexcept { return kHalfPi * f; }
// h, Gain over the core tangent.
static inline double Scale(float gain, double core) noexcept { return static_cast<double>(gain) / core; }
// The arctangent's argument, Range over h.
static inline double AtanArgument(float range, double h) noexcept { return static_cast<double>(range) / h; }
// w from the arctangent a.
static inline double AngleScale(double a, double f) noexcept { return (a / (kHalfPi * f)) * f; }

// The held inputs of a chunk, one pass over all three.
//   Domain: count 1 to kChunkLanes samples of each input, any bits.
//   Result: the flag of each input whose samples all have the first one's
//     bits (not its value: -0 is not +0, NaN payloads differ).
//   Proof: KernelStages.HeldInputsSeeEverySampleOfTheChunk (one sample
//     changed by one bit pattern at every position, every length).
static inline int32_t HeldInputsStage(const float* gain, const float* range, const float* sparse,
                                      int32_t count) noexcept {
    const uint32_t g = BitsOf(gain[0]), r = BitsOf(range[0]), s = BitsOf(sparse[0]);
    uint32_t changed_g = 0, changed_r = 0, changed_s = 0;
    for (int32_t j = 0; j < count; ++j) {
        changed_g |= BitsOf(gain[j]) ^ g;
        changed_r |= BitsOf(range[j]) ^ r;
        changed_s |= BitsOf(sparse[j]) ^ s;
    }
    return (changed_g == 0 ? kGainHeld : 0) | (changed_r == 0 ? kRangeHeld : 0) | (changed_s == 0 ? kSparseHeld : 0);
}

// Lanes of one chunk between the stages.
struct ChunkLanes {
    int32_t draw[kChunkLanes];
    int32_t index[kChunkLanes];  // a lookup's indices, between its two loops
    double sign[kChunkLanes];    // the tangent's TanSign, beside its indices
    double x[kChunkLanes];       // a lookup's arguments
    double core[kChunkLanes];
    double h[kChunkLanes];
    double w[kChunkLanes];
    float sample[kChunkLanes];
};

// Draws: lane j takes the draw j + 1 steps after state.
static inline void DrawStage(uint32_t state, int32_t lanes, ChunkLanes& c) noexcept {
    ForLanes(lanes, [&](int32_t j) {
        c.draw[j] = DrawOfState(state * kDrawJumps.multiplier[j + 1] + kDrawJumps.increment[j + 1]);
    });
}

// The tangent's index and sign of every lane's argument, in one loop
// without jumps (see TanOfIndex).
static inline void TanIndexStage(int32_t lanes, ChunkLanes& c) noexcept {
    ForLanes(lanes, [&](int32_t j) {
        c.index[j] = TanIndex(c.x[j]);
        c.sign[j] = TanSign(c.x[j]);
    });
}

// result[j] = FastTan(c.x[j]) and FastAtan(c.x[j]): the indices in one
// loop, the table reads in another.
static inline void TanLookup(int32_t lanes, ChunkLanes& c, double* result) noexcept {
    TanIndexStage(lanes, c);
    ForLanes(lanes, [&](int32_t j) { result[j] = TanTable[c.index[j]] * c.sign[j]; });
}

static inline void AtanLookup(int32_t lanes, ChunkLanes& c, double* result) noexcept {
    ForLanes(lanes, [&](int32_t j) { c.index[j] = AtanIndex(c.x[j]); });
    ForLanes(lanes, [&](int32_t j) { result[j] = AtanTable[c.index[j]]; });
}

// The core tangent FastTan(pi/2 f).
static inline void CoreStage(const ChunkJob& job, ChunkLanes& c) noexcept {
    if (job.sparse_held) {
        ForLanes(job.lanes, [&](int32_t j) { c.core[j] = job.core; });
        return;
    }
    const double* f = job.f;
    ForLanes(job.lanes, [&](int32_t j) { c.x[j] = CoreArgument(f[j]); });
    TanLookup(job.lanes, c, c.core);
}

// h = Gain / the core tangent.
static inline void ScaleStage(const ChunkJob& job, ChunkLanes& c) noexcept {
    if (job.sparse_held && job.gain_held) {
        ForLanes(job.lanes, [&](int32_t j) { c.h[j] = job.h; });
        return;
    }
    const float* gain = job.gain;
    ForLanes(job.lanes, [&](int32_t j) { c.h[j] = Scale(gain[j], c.core[j]); });
}

static inline void AngleScaleStage(const ChunkJob& job, ChunkLanes& c) noexcept {
    const float* range = job.range;
    ForLanes(job.lanes, [&](int32_t j) { c.x[j] = AtanArgument(range[j], c.h[j]); });
    AtanLookup(job.lanes, c, c.w);
    if (job.sparse_held) {
        const double f = job.held_f;
        ForLanes(job.lanes, [&](int32_t j) { c.w[j] = AngleScale(c.w[j], f); });
    } else {
        const double* f = job.f;
        ForLanes(job.lanes, [&](int32_t j) { c.w[j] = AngleScale(c.w[j], f[j]); });
    }
}

// The sample h times the second tangent as the nearest float; +0 where the
// core tangent is 0 (an infinite h times a zero tangent).
static inline float SampleOf(double core, double h, double tangent) noexcept {
    // A mask, not a select of values: the compiler would turn the select
    // into a jump around the multiplication, which keeps the loop scalar.
    const uint32_t keep = core == 0.0 ? 0u : ~0u;
    return FloatOf(BitsOf(static_cast<float>(h * tangent)) & keep);
}

// The draw's angle times w, its tangent, the sample.
static inline void SampleStage(int32_t lanes, ChunkLanes& c) noexcept {
    ForLanes(lanes, [&](int32_t j) { c.x[j] = DrawAngle(c.draw[j]) * c.w[j]; });
    TanIndexStage(lanes, c);
    ForLanes(lanes, [&](int32_t j) { c.sample[j] = SampleOf(c.core[j], c.h[j], TanTable[c.index[j]] * c.sign[j]); });
}

// The same for a held setting: its core tangent, h and w broadcast.
static inline void HeldSampleStage(int32_t lanes, ChunkLanes& c, double core, double h, double w) noexcept {
    ForLanes(lanes, [&](int32_t j) { c.x[j] = DrawAngle(c.draw[j]) * w; });
    TanIndexStage(lanes, c);
    ForLanes(lanes, [&](int32_t j) { c.sample[j] = SampleOf(core, h, TanTable[c.index[j]] * c.sign[j]); });
}

static inline void WriteSamples(const ChunkLanes& c, float* out, int32_t count) noexcept {
    for (int32_t j = 0; j < count; ++j) out[j] = c.sample[j];
}

static inline uint32_t StateAfter(uint32_t state, int32_t count) noexcept {
    return state * kDrawJumps.multiplier[count] + kDrawJumps.increment[count];
}

// count samples of one held setting from its stage values: RenderPlain's
// samples for a chunk whose three inputs keep their bits.
//   Domain: count 1 to kChunkLanes; core, h and w the plain steps' values
//     for the setting (any, NaN and infinities included); any state.
//   Result: out[0..count) the plain samples of draws 1 to count after state,
//     bit for bit, nothing written past count; the state count draws on.
//   Proof: KernelStages.TheHeldKernelGivesThePlainSampleOfEveryDraw (every
//     draw, six settings) and
//     KernelStages.ChunksWithEveryCombinationOfHeldInputsAreThePlainRoutine
//     (all held, every length), for every kernel set.
static inline uint32_t RenderHeldStages(double core, double h, double w, uint32_t state, float* out,
                                        int32_t count) noexcept {
    ChunkLanes c;
    const int32_t lanes = (count + kLaneGroup - 1) / kLaneGroup * kLaneGroup;
    DrawStage(state, lanes, c);
    HeldSampleStage(lanes, c, core, h, w);
    WriteSamples(c, out, count);
    return StateAfter(state, count);
}

// A chunk in which some input changes (a held one goes to RenderHeldStages).
//   Domain: a job as RenderChangingChunk fills it: count 1 to kChunkLanes,
//     inputs padded to lanes with the last sample, f per lane (or held_f,
//     core and, with Gain held, h from the memo); any input bits.
//   Result: out[0..count) RenderPlain's samples bit for bit, nothing past
//     count; state_after count draws on; last_core, last_h and last_w the
//     plain steps' values for the last sample.
//   Proof:
//     KernelStages.ChunksWithEveryCombinationOfHeldInputsAreThePlainRoutine,
//     300 chunks of random length per combination, half of them of edge
//     values, for every kernel set.
static inline void RenderChunkStages(ChunkJob& job) noexcept {
    ChunkLanes c;
    DrawStage(job.state, job.lanes, c);
    job.state_after = StateAfter(job.state, job.count);
    CoreStage(job, c);
    ScaleStage(job, c);
    AngleScaleStage(job, c);
    SampleStage(job.lanes, c);
    WriteSamples(c, job.out, job.count);
    const int32_t last = job.count - 1;
    job.last_core = c.core[last];
    job.last_h = c.h[last];
    job.last_w = c.w[last];
}

// The lookups over n arguments, through the stages' own loops.
template <class Lookup>
static inline void LookupArray(const double* x, double* result, int32_t n, Lookup lookup) noexcept {
    ChunkLanes c;
    double chunk[kChunkLanes];
    for (int32_t start = 0; start < n; start += kChunkLanes) {
        const int32_t lanes = n - start < kChunkLanes ? n - start : kChunkLanes;
        for (int32_t j = 0; j < lanes; ++j) c.x[j] = x[start + j];
        lookup(lanes, c, chunk);
        for (int32_t j = 0; j < lanes; ++j) result[start + j] = chunk[j];
    }
}

static inline void TanArrayStage(const double* x, double* result, int32_t n) noexcept {
    LookupArray(x, result, n, [](int32_t lanes, ChunkLanes& c, double* r) { TanLookup(lanes, c, r); });
}

static inline void AtanArrayStage(const double* x, double* result, int32_t n) noexcept {
    LookupArray(x, result, n, [](int32_t lanes, ChunkLanes& c, double* r) { AtanLookup(lanes, c, r); });
}

}  // namespace noise

#endif
