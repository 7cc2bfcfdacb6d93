// The stages of the noise pipeline, written once over a lane type V
// (LaneOps.h): draws -> the core tangent -> h -> the arctangent -> w -> the
// angle -> the second tangent -> the sample, each a loop over the chunk's
// lanes in whole groups of V's lanes, with every held stage a broadcast
// value. Each kernel set is these stages compiled for one lane type in a
// unit of its own: the baseline over Double2 (SSE2, WebAssembly SIMD, or a
// plain pair elsewhere), AVX2 over Double4. The lookups take one region's
// constants for a whole chunk (LaneLookups.h). The scalar steps first,
// shared with the driver and the short blocks.
//
// Everything here has internal linkage (static, or the unit's instruction-
// set namespace): each instruction set's translation unit includes this
// header and compiles its own copy, and no out-of-line copy of one may
// stand in for the other's. Nothing from the standard library with external
// linkage is called for the same reason.
#ifndef KRAKLE_NOISE_NOISESTAGES_H
#define KRAKLE_NOISE_NOISESTAGES_H

#include <cstdint>

#include "noise/kernels/LaneLookups.h"
#include "noise/kernels/LaneOps.h"
#include "noise/kernels/LookupForms.h"
#include "noise/NoiseConstants.h"
#include "noise/kernels/NoiseKernels.h"
#include "noise/platform/IsaPlatform.h"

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

// The steps of the arithmetic between the lookups, for the driver's values
// of held stages and the short blocks; the lane stages below take the same
// operations in the same order over their lanes.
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

// The sample h times the second tangent as the nearest float; +0 where the
// core tangent is 0 (an infinite h times a zero tangent).
static inline float SampleOf(double core, double h, double tangent) noexcept {
    // A mask, not a select of values: the compiler would turn the select
    // into a jump around the multiplication, which keeps the loop scalar.
    const uint32_t keep = core == 0.0 ? 0u : ~0u;
    return FloatOf(BitsOf(static_cast<float>(h * tangent)) & keep);
}

static inline uint32_t StateAfter(uint32_t state, int32_t count) noexcept {
    return state * kDrawJumps.multiplier[count] + kDrawJumps.increment[count];
}

inline namespace KRAKLE_ISA {

// The draws of lanes j, j + 1, ...: the state j + 1, j + 2, ... steps after state.
template <class V>
static inline auto DrawLanes(uint32_t state, int32_t j) noexcept {
    return DrawsOf(V{}, state, kDrawJumps.multiplier + j + 1, kDrawJumps.increment + j + 1);
}

// DrawAngle (NoiseStages.h) of each lane's draw.
template <class V, class I>
static inline V DrawAngleLanes(I k) noexcept {
    const V t = ToDoubles(k) * Broadcast<V>(1.0 / 32768.0);
    const V u = t + t * Broadcast<V>(1.0 / kDrawScale);
    return (u - Broadcast<V>(0.5)) * Broadcast<V>(kPi);
}

// SampleOf (NoiseStages.h) of each lane, before its conversion to float:
// +0 where the core tangent is 0.
template <class V>
static inline V SampleLanes(V core, V h, V tangent) noexcept {
    return ZeroWhere(core == Broadcast<V>(0.0), h * tangent);
}

// w from each lane's arctangent a and its f.
template <class V>
static inline V AngleScaleLanes(V a, V f) noexcept {
    return (a / (Broadcast<V>(kHalfPi) * f)) * f;
}

// The held inputs of a chunk: HeldInputsStage's Domain, Result and Proof.
#if defined(KRAKLE_DOUBLE2_WASM)
// WebAssembly SIMD: four samples at a time, a last window ending at the last
// sample, as the AVX2 test below (the compiler's own vector loop leaves a
// tail of up to seven samples to a scalar loop).
static inline int32_t HeldInputsOf(Double2, const float* gain, const float* range, const float* sparse,
                                   int32_t count) noexcept {
    if (count < 4) return HeldInputsStage(gain, range, sparse, count);
    const v128_t g = wasm_v128_load32_splat(gain), r = wasm_v128_load32_splat(range),
                 s = wasm_v128_load32_splat(sparse);
    v128_t changed_g = wasm_i32x4_splat(0), changed_r = changed_g, changed_s = changed_g;
    auto window = [&](int32_t j) {
        changed_g = wasm_v128_or(changed_g, wasm_v128_xor(wasm_v128_load(gain + j), g));
        changed_r = wasm_v128_or(changed_r, wasm_v128_xor(wasm_v128_load(range + j), r));
        changed_s = wasm_v128_or(changed_s, wasm_v128_xor(wasm_v128_load(sparse + j), s));
    };
    for (int32_t j = 0; j + 4 <= count; j += 4) window(j);
    if (count % 4 != 0) window(count - 4);
    // All three held (a setting held over the chunk) with one test.
    if (!wasm_v128_any_true(wasm_v128_or(wasm_v128_or(changed_g, changed_r), changed_s))) return kAllHeld;
    return (wasm_v128_any_true(changed_g) ? 0 : kGainHeld) | (wasm_v128_any_true(changed_r) ? 0 : kRangeHeld) |
           (wasm_v128_any_true(changed_s) ? 0 : kSparseHeld);
}
#else
// With SSE2 four samples at a time; a last window ends at the last sample
// (overlapping the one before), so there is no tail.
static inline int32_t HeldInputsOf(Double2, const float* gain, const float* range, const float* sparse,
                                   int32_t count) noexcept {
#if defined(KRAKLE_DOUBLE2_SSE2)
    if (count < 4) return HeldInputsStage(gain, range, sparse, count);
    const __m128i g = _mm_set1_epi32(static_cast<int>(BitsOf(gain[0])));
    const __m128i r = _mm_set1_epi32(static_cast<int>(BitsOf(range[0])));
    const __m128i s = _mm_set1_epi32(static_cast<int>(BitsOf(sparse[0])));
    __m128i changed_g = _mm_setzero_si128(), changed_r = changed_g, changed_s = changed_g;
    auto load = [](const float* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto window = [&](int32_t j) {
        changed_g = _mm_or_si128(changed_g, _mm_xor_si128(load(gain + j), g));
        changed_r = _mm_or_si128(changed_r, _mm_xor_si128(load(range + j), r));
        changed_s = _mm_or_si128(changed_s, _mm_xor_si128(load(sparse + j), s));
    };
    for (int32_t j = 0; j + 4 <= count; j += 4) window(j);
    if (count % 4 != 0) window(count - 4);
    auto held = [](__m128i changed) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(changed, _mm_setzero_si128())) == 0xFFFF;
    };
    // All three held (a setting held over the chunk) with one test.
    if (held(_mm_or_si128(_mm_or_si128(changed_g, changed_r), changed_s))) return kAllHeld;
    return (held(changed_g) ? kGainHeld : 0) | (held(changed_r) ? kRangeHeld : 0) |
           (held(changed_s) ? kSparseHeld : 0);
#else
    return HeldInputsStage(gain, range, sparse, count);
#endif
}
#endif
#if defined(__AVX2__)
// Eight samples at a time; a last window ends at the last sample
// (overlapping the one before), so there is no tail.
static KRAKLE_ALWAYS_INLINE int32_t HeldInputsOf(Double4, const float* gain, const float* range,
                                                 const float* sparse, int32_t count) noexcept {
    if (count < 8) return HeldInputsStage(gain, range, sparse, count);
    const __m256 g = _mm256_broadcast_ss(gain), r = _mm256_broadcast_ss(range), s = _mm256_broadcast_ss(sparse);
    __m256 changed_g = _mm256_setzero_ps(), changed_r = changed_g, changed_s = changed_g;
    auto window = [&](int32_t j) {
        changed_g = _mm256_or_ps(changed_g, _mm256_xor_ps(_mm256_loadu_ps(gain + j), g));
        changed_r = _mm256_or_ps(changed_r, _mm256_xor_ps(_mm256_loadu_ps(range + j), r));
        changed_s = _mm256_or_ps(changed_s, _mm256_xor_ps(_mm256_loadu_ps(sparse + j), s));
    };
    for (int32_t j = 0; j + 8 <= count; j += 8) window(j);
    if (count % 8 != 0) window(count - 8);
    auto held = [](__m256 changed) {
        const __m256i bits = _mm256_castps_si256(changed);
        return _mm256_testz_si256(bits, bits) != 0;
    };
    // All three held (a setting held over the chunk) with one test.
    if (held(_mm256_or_ps(_mm256_or_ps(changed_g, changed_r), changed_s))) return kAllHeld;
    return (held(changed_g) ? kGainHeld : 0) | (held(changed_r) ? kRangeHeld : 0) |
           (held(changed_s) ? kSparseHeld : 0);
}
#endif
#if defined(__AVX512F__)
static KRAKLE_ALWAYS_INLINE int32_t HeldInputsOf(Double8, const float* gain, const float* range,
                                                 const float* sparse, int32_t count) noexcept {
    return HeldInputsOf(Double4{}, gain, range, sparse, count);
}
#endif

// A pair's held test is its halves' lane type's.
template <class V>
static KRAKLE_ALWAYS_INLINE int32_t HeldInputsOf(LanePair<V>, const float* gain, const float* range,
                                                 const float* sparse, int32_t count) noexcept {
    return HeldInputsOf(V{}, gain, range, sparse, count);
}

// out[0] to out[count - 1] from samples(j), V's lanes of samples from lane
// j on: whole groups stored at once, a last partial one lane by lane.
template <class V, class Samples>
static inline void StoreSamples(float* out, int32_t count, Samples samples) noexcept {
    constexpr int32_t kLanes = kLanesOf<V>;
    const int32_t whole = count / kLanes * kLanes;
    for (int32_t j = 0; j < whole; j += kLanes) StoreFloats(out + j, samples(j));
    if (whole == count) return;
    alignas(32) float lanes[kLanes];
    StoreFloats(lanes, samples(whole));
    for (int32_t k = 0; whole + k < count; ++k) out[whole + k] = lanes[k];
}

// count (1 to 16) samples of one held setting, as RenderHeldLanes: all
// sixteen lanes (those past count are never stored), their angles kept in
// registers, since a short block has no loop to hide memory trips behind
// (docs/performance.md, "Measurement notes").
template <class V>
static KRAKLE_ALWAYS_INLINE uint32_t RenderHeldShortLanes(double core, double h, double w, uint32_t state,
                                                          float* out, int32_t count) noexcept {
    constexpr int32_t kLanes = kLanesOf<V>, kGroups = kWholeFormLanes / kLanes;
    const V held_w = Broadcast<V>(w);
    V x[kGroups];
    for (int32_t g = 0; g < kGroups; ++g) x[g] = DrawAngleLanes<V>(DrawLanes<V>(state, kLanes * g)) * held_w;
    alignas(64) int32_t index[kWholeFormLanes];
    SecondTanIndices<V>(kWholeFormLanes, [&x](int32_t g) { return x[g]; }, index);
    const V held_core = Broadcast<V>(core), held_h = Broadcast<V>(h);
    StoreSamples<V>(out, count, [&](int32_t j) {
        return SampleLanes(held_core, held_h, TanOfIndexLanes(index + j, x[j / kLanes]));
    });
    return StateAfter(state, count);
}

// count samples of one held setting from its stage values: RenderPlain's
// samples for a chunk whose three inputs keep their bits. Only the draws'
// stages run.
//   Domain: count 1 to kChunkLanes; core, h and w the plain steps' values
//     for the setting (any, NaN and infinities included); any state.
//   Result: out[0..count) the plain samples of draws 1 to count after state,
//     bit for bit, nothing written past count; the state count draws on.
//   Proof: KernelStages.TheHeldKernelGivesThePlainSampleOfEveryDraw (every
//     draw, six settings) and
//     KernelStages.ChunksWithEveryCombinationOfHeldInputsAreThePlainRoutine
//     (all held, every length from 1 to 64: the short and the long form),
//     for every kernel set.
template <class V>
static KRAKLE_ALWAYS_INLINE uint32_t RenderHeldLanes(double core, double h, double w, uint32_t state, float* out,
                                                     int32_t count) noexcept {
    constexpr int32_t kLanes = kLanesOf<V>;
    if (count <= kWholeFormLanes) return RenderHeldShortLanes<V>(core, h, w, state, out, count);
    if (count <= 0) return state;  // never taken: tells the compiler that x is written before it is read
    alignas(64) double x[kChunkLanes];
    alignas(64) int32_t index[kChunkLanes];
    const int32_t lanes = (count + kLanes - 1) / kLanes * kLanes;
    const V held_w = Broadcast<V>(w);
    for (int32_t j = 0; j < lanes; j += kLanes) StoreLanes(x + j, DrawAngleLanes<V>(DrawLanes<V>(state, j)) * held_w);
    TanIndices<V>(kTanRegions[0], lanes, x, index);
    const V held_core = Broadcast<V>(core), held_h = Broadcast<V>(h);
    StoreSamples<V>(out, count, [&](int32_t j) {
        return SampleLanes(held_core, held_h, TanOfIndexLanes(index + j, LoadLanes<V>(x + j)));
    });
    return StateAfter(state, count);
}

// One chunk in which some input changes, with the held stages known at
// compile time (Gain counts as held only under a held Sparse).
template <class V, bool kSparseHeld, bool kGainHeld>
static KRAKLE_ALWAYS_INLINE void RenderStageLanes(ChunkJob& job) noexcept {
    constexpr int32_t kLanes = kLanesOf<V>;
    constexpr bool kScaleHeld = kSparseHeld && kGainHeld;
    alignas(64) double core[kChunkLanes], h[kChunkLanes], w[kChunkLanes], x[kChunkLanes];
    alignas(64) int32_t index[kChunkLanes];
    // The job's fields are read into locals: stores to out could alias them.
    const int32_t count = job.count, lanes = (count + kLanes - 1) / kLanes * kLanes;
    float* const out = job.out;
    const uint32_t state = job.state;
    const double job_core = job.core, job_h = job.h;
    const V held_core = Broadcast<V>(job_core), held_h = Broadcast<V>(job_h);
    const V held_f = Broadcast<V>(job.held_f);
    auto core_of = [&](int32_t j) { return kSparseHeld ? held_core : LoadLanes<V>(core + j); };
    auto h_of = [&](int32_t j) { return kScaleHeld ? held_h : LoadLanes<V>(h + j); };
    auto f_of = [&](int32_t j) { return kSparseHeld ? held_f : LoadLanes<V>(job.f + j); };

    if (!kSparseHeld) {
        for (int32_t j = 0; j < lanes; j += kLanes) StoreLanes(x + j, Broadcast<V>(kHalfPi) * f_of(j));
        TanIndices<V>(TanRegionOf(CoreArgument(job.f[0])), lanes, x, index);
    }
    // The core tangent, h and the arctangent's argument (into x, over the
    // core tangent's), lane group by lane group.
    int32_t j = 0;
    do {  // a chunk has at least one group: x[0] is written
        V c = held_core, hv = held_h;
        if (!kSparseHeld) StoreLanes(core + j, c = TanOfIndexLanes(index + j, LoadLanes<V>(x + j)));
        if (!kScaleHeld) StoreLanes(h + j, hv = LoadFloats(c, job.gain + j) / c);
        StoreLanes(x + j, LoadFloats(c, job.range + j) / hv);
    } while ((j += kLanes) < lanes);
    AtanIndices<V>(AtanRegionOf(x[0]), lanes, x, index);
    // w and the draw's angle times w (into x), which mostly lies in the
    // tangent's first region.
    for (j = 0; j < lanes; j += kLanes) {
        const V wv = AngleScaleLanes(Gather(held_f, AtanTable, index + j), f_of(j));
        StoreLanes(w + j, wv);
        StoreLanes(x + j, DrawAngleLanes<V>(DrawLanes<V>(state, j)) * wv);
    }
    TanIndices<V>(kTanRegions[0], lanes, x, index);
    // Every input is read by now: out may be one of them.
    StoreSamples<V>(out, count, [&](int32_t j) {
        return SampleLanes(core_of(j), h_of(j), TanOfIndexLanes(index + j, LoadLanes<V>(x + j)));
    });

    const int32_t last = count - 1;
    job.last_core = kSparseHeld ? job_core : core[last];
    job.last_h = kScaleHeld ? job_h : h[last];
    job.last_w = w[last];
    job.state_after = StateAfter(state, count);
}

// A chunk in which some input changes (a held one goes to RenderHeldLanes).
//   Domain: a job as RenderChangingChunk fills it: count 1 to kChunkLanes,
//     inputs padded to whole groups with the last sample, f per lane (or
//     held_f, core and, with Gain held, h from the memo); any input bits.
//   Result: out[0..count) RenderPlain's samples bit for bit, nothing past
//     count; state_after count draws on; last_core, last_h and last_w the
//     plain steps' values for the last sample.
//   Proof:
//     KernelStages.ChunksWithEveryCombinationOfHeldInputsAreThePlainRoutine,
//     300 chunks of random length per combination, half of them of edge
//     values, for every kernel set (each of the three instances).
template <class V>
static inline void RenderChunkLanes(ChunkJob& job) noexcept {
    if (job.sparse_held && job.gain_held) return RenderStageLanes<V, true, true>(job);
    if (job.sparse_held) return RenderStageLanes<V, true, false>(job);
    return RenderStageLanes<V, false, false>(job);
}

// The lookups over n arguments (a multiple of kLaneGroup), a chunk at a
// time, each chunk's indices from its first argument's region.
template <class V, class Indices, class Read>
static inline void LookupArrayLanes(const double* x, double* result, int32_t n, Indices indices, Read read) noexcept {
    alignas(64) double lanes_x[kChunkLanes];
    alignas(64) int32_t index[kChunkLanes];
    for (int32_t start = 0; start < n; start += kChunkLanes) {
        const int32_t lanes = n - start < kChunkLanes ? n - start : kChunkLanes;
        for (int32_t j = 0; j < lanes; ++j) lanes_x[j] = x[start + j];
        indices(lanes, lanes_x, index);
        for (int32_t j = 0; j < lanes; j += kLanesOf<V>) StoreLanes(result + start + j, read(index + j, lanes_x + j));
    }
}

template <class V>
static inline void TanArrayLanes(const double* x, double* result, int32_t n) noexcept {
    LookupArrayLanes<V>(
        x, result, n,
        [](int32_t lanes, const double* lanes_x, int32_t* index) {
            TanIndices<V>(TanRegionOf(lanes_x[0]), lanes, lanes_x, index);
        },
        [](const int32_t* index, const double* lanes_x) { return TanOfIndexLanes(index, LoadLanes<V>(lanes_x)); });
}

template <class V>
static inline void AtanArrayLanes(const double* x, double* result, int32_t n) noexcept {
    LookupArrayLanes<V>(
        x, result, n,
        [](int32_t lanes, const double* lanes_x, int32_t* index) {
            AtanIndices<V>(AtanRegionOf(lanes_x[0]), lanes, lanes_x, index);
        },
        [](const int32_t* index, const double*) { return Gather(V{}, AtanTable, index); });
}

// The held inputs of a chunk, by the lane type's own test.
template <class V>
static KRAKLE_ALWAYS_INLINE int32_t HeldInputsLanes(const float* gain, const float* range, const float* sparse,
                                                    int32_t count) noexcept {
    return HeldInputsOf(V{}, gain, range, sparse, count);
}

}  // namespace KRAKLE_ISA
}  // namespace noise

#endif
