// The stages of the noise pipeline for AVX2, four lanes per instruction:
// the same stages as NoiseStages.h (draws -> the core tangent -> h -> the
// arctangent -> w -> the angle -> the second tangent -> the sample), each a
// loop over the chunk's lanes in whole groups of four, with every held
// stage a broadcast value. Written with intrinsics rather than left to the
// compiler's vectoriser, which turns the lookups' per-lane choice of region
// into shuffles of lane masks; here a lookup takes one region's constants
// for the whole chunk (Avx2Lookups.h).
//
// Included only by the AVX2 unit; internal linkage (static) throughout.
#ifndef KRAKLE_NOISE_AVX2STAGES_H
#define KRAKLE_NOISE_AVX2STAGES_H

#include <immintrin.h>

#include <cstdint>

#include "noise/kernels/Avx2Lookups.h"
#include "noise/platform/IsaPlatform.h"
#include "noise/NoiseConstants.h"
#include "noise/kernels/NoiseKernels.h"
#include "noise/kernels/NoiseStages.h"

namespace noise {

// The draws of lanes j to j + 3: the state j + 1 to j + 4 steps after state.
static inline __m128i Draws4(uint32_t state, int32_t j) noexcept {
    const __m128i multiplier = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kDrawJumps.multiplier + j + 1));
    const __m128i increment = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kDrawJumps.increment + j + 1));
    const __m128i s = _mm_add_epi32(_mm_mullo_epi32(_mm_set1_epi32(static_cast<int>(state)), multiplier), increment);
    return _mm_and_si128(_mm_srli_epi32(s, 16), _mm_set1_epi32(0x7FFF));
}

// DrawAngle (NoiseStages.h) of four draws.
static inline __m256d DrawAngle4(__m128i k) noexcept {
    const __m256d t = _mm256_mul_pd(_mm256_cvtepi32_pd(k), _mm256_set1_pd(1.0 / 32768.0));
    const __m256d u = _mm256_add_pd(t, _mm256_mul_pd(t, _mm256_set1_pd(1.0 / kDrawScale)));
    return _mm256_mul_pd(_mm256_sub_pd(u, _mm256_set1_pd(0.5)), _mm256_set1_pd(kPi));
}

static inline __m256d Widen4(const float* p) noexcept { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }

// SampleOf (NoiseStages.h) of four lanes: +0 where the core tangent is 0.
static inline __m128 Sample4(__m256d core, __m256d h, __m256d tangent) noexcept {
    const __m256d silent = _mm256_cmp_pd(core, _mm256_setzero_pd(), _CMP_EQ_OQ);
    return _mm256_cvtpd_ps(_mm256_andnot_pd(silent, _mm256_mul_pd(h, tangent)));
}

// w from four arctangents a and their f.
static inline __m256d AngleScale4(__m256d a, __m256d f) noexcept {
    return _mm256_mul_pd(_mm256_div_pd(a, _mm256_mul_pd(_mm256_set1_pd(kHalfPi), f)), f);
}

// The held inputs of a chunk, eight samples at a time; a last window ends
// at the last sample (overlapping the one before), so there is no tail.
// HeldInputsStage's Domain, Result and Proof.
static KRAKLE_ALWAYS_INLINE int32_t HeldInputs8(const float* gain, const float* range, const float* sparse,
                                                int32_t count) noexcept {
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

// out[0] to out[count - 1] from samples(j), four samples from lane j on:
// whole groups stored at once, a last partial one lane by lane.
template <class Samples>
static inline void StoreSamples(float* out, int32_t count, Samples samples) noexcept {
    const int32_t whole = count & ~3;
    for (int32_t j = 0; j < whole; j += 4) _mm_storeu_ps(out + j, samples(j));
    if (whole == count) return;
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, samples(whole));
    for (int32_t k = 0; whole + k < count; ++k) out[whole + k] = lanes[k];
}

// count (1 to 16) samples of one held setting, as RenderHeldStages4: all
// sixteen lanes (those past count are never stored), their angles kept in
// registers, since a short block has no loop to hide memory trips behind
// (docs/performance.md, "Measurement notes").
static KRAKLE_ALWAYS_INLINE uint32_t RenderHeldShortStages4(double core, double h, double w, uint32_t state,
                                                            float* out, int32_t count) noexcept {
    constexpr int32_t kGroups = 4;
    const __m256d held_w = _mm256_set1_pd(w);
    __m256d x[kGroups];
    for (int32_t g = 0; g < kGroups; ++g) x[g] = _mm256_mul_pd(DrawAngle4(Draws4(state, 4 * g)), held_w);
    alignas(16) int32_t index[4 * kGroups];
    SecondTanIndices(kGroups, [&x](int32_t g) { return x[g]; }, index);
    const __m256d held_core = _mm256_set1_pd(core), held_h = _mm256_set1_pd(h);
    StoreSamples(out, count, [&](int32_t j) { return Sample4(held_core, held_h, TanOfIndex4(index + j, x[j / 4])); });
    return StateAfter(state, count);
}

// count samples of one held setting: only the draws' stages run. The AVX2
// form of RenderHeldStages, with its Domain, Result and Proof (both the
// short and the long form: the tests take every length from 1 to 64).
static KRAKLE_ALWAYS_INLINE uint32_t RenderHeldStages4(double core, double h, double w, uint32_t state,
                                                       float* out, int32_t count) noexcept {
    if (count <= kWholeFormLanes) return RenderHeldShortStages4(core, h, w, state, out, count);
    if (count <= 0) return state;  // never taken: tells the compiler that x is written before it is read
    alignas(32) double x[kChunkLanes];
    alignas(32) int32_t index[kChunkLanes];
    const int32_t lanes = (count + 3) & ~3;
    const __m256d held_w = _mm256_set1_pd(w);
    for (int32_t j = 0; j < lanes; j += 4) _mm256_store_pd(x + j, _mm256_mul_pd(DrawAngle4(Draws4(state, j)), held_w));
    TanIndices(kTanRegions[0], lanes, x, index);
    const __m256d held_core = _mm256_set1_pd(core), held_h = _mm256_set1_pd(h);
    StoreSamples(out, count, [&](int32_t j) {
        return Sample4(held_core, held_h, TanOfIndex4(index + j, _mm256_load_pd(x + j)));
    });
    return StateAfter(state, count);
}

// One chunk in which some input changes, with the held stages known at
// compile time (Gain counts as held only under a held Sparse).
template <bool kSparseHeld, bool kGainHeld>
static KRAKLE_ALWAYS_INLINE void RenderStages4(ChunkJob& job) noexcept {
    constexpr bool kScaleHeld = kSparseHeld && kGainHeld;
    alignas(32) double core[kChunkLanes], h[kChunkLanes], w[kChunkLanes], x[kChunkLanes];
    alignas(32) int32_t index[kChunkLanes];
    // The job's fields are read into locals: stores to out could alias them.
    const int32_t count = job.count, lanes = (count + 3) & ~3;
    float* const out = job.out;
    const uint32_t state = job.state;
    // One load per field, each the size of the driver's store: a load that
    // spans two stores still on their way to memory waits for both to land
    // (docs/performance.md, "Measurement notes").
    const __m256d held_core = _mm256_broadcast_sd(&job.core), held_h = _mm256_broadcast_sd(&job.h);
    const double job_core = _mm256_cvtsd_f64(held_core), job_h = _mm256_cvtsd_f64(held_h);
    const __m256d held_f = _mm256_set1_pd(job.held_f);
    auto core_of = [&](int32_t j) { return kSparseHeld ? held_core : _mm256_load_pd(core + j); };
    auto h_of = [&](int32_t j) { return kScaleHeld ? held_h : _mm256_load_pd(h + j); };
    auto f_of = [&](int32_t j) { return kSparseHeld ? held_f : _mm256_loadu_pd(job.f + j); };

    if (!kSparseHeld) {
        for (int32_t j = 0; j < lanes; j += 4) _mm256_store_pd(x + j, _mm256_mul_pd(_mm256_set1_pd(kHalfPi), f_of(j)));
        TanIndices(TanRegionOf(CoreArgument(job.f[0])), lanes, x, index);
    }
    // The core tangent, h and the arctangent's argument (into x, over the
    // core tangent's), lane group by lane group.
    int32_t j = 0;
    do {  // a chunk has at least one group: x[0] is written
        __m256d c = held_core, hv = held_h;
        if (!kSparseHeld) _mm256_store_pd(core + j, c = TanOfIndex4(index + j, _mm256_load_pd(x + j)));
        if (!kScaleHeld) _mm256_store_pd(h + j, hv = _mm256_div_pd(Widen4(job.gain + j), c));
        _mm256_store_pd(x + j, _mm256_div_pd(Widen4(job.range + j), hv));
    } while ((j += 4) < lanes);
    AtanIndices(AtanRegionOf(x[0]), lanes, x, index);
    // w and the draw's angle times w (into x), which mostly lies in the
    // tangent's first region.
    for (j = 0; j < lanes; j += 4) {
        const __m256d wv = AngleScale4(TableRead4(AtanTable, index + j), f_of(j));
        _mm256_store_pd(w + j, wv);
        _mm256_store_pd(x + j, _mm256_mul_pd(DrawAngle4(Draws4(state, j)), wv));
    }
    TanIndices(kTanRegions[0], lanes, x, index);
    // Every input is read by now: out may be one of them.
    StoreSamples(out, count, [&](int32_t j) {
        return Sample4(core_of(j), h_of(j), TanOfIndex4(index + j, _mm256_load_pd(x + j)));
    });

    const int32_t last = count - 1;
    job.last_core = kSparseHeld ? job_core : core[last];
    job.last_h = kScaleHeld ? job_h : h[last];
    job.last_w = w[last];
    job.state_after = StateAfter(state, count);
}

// A chunk in which some input changes (a held one goes to
// RenderHeldStages4): the AVX2 form of RenderChunkStages, with its Domain,
// Result and Proof (the tests take each of the three instances). Gain counts
// as held only under a held Sparse: only then does its stage broadcast.
static inline void RenderChunkStages4(ChunkJob& job) noexcept {
    if (job.sparse_held && job.gain_held) return RenderStages4<true, true>(job);
    if (job.sparse_held) return RenderStages4<true, false>(job);
    return RenderStages4<false, false>(job);
}

// The lookups over n arguments (a multiple of four), a chunk at a time,
// each chunk's indices from its first argument's region.
template <class Indices, class Read>
static inline void LookupArray4(const double* x, double* result, int32_t n, Indices indices, Read read) noexcept {
    alignas(32) double lanes_x[kChunkLanes];
    alignas(32) int32_t index[kChunkLanes];
    for (int32_t start = 0; start < n; start += kChunkLanes) {
        const int32_t lanes = n - start < kChunkLanes ? n - start : kChunkLanes;
        for (int32_t j = 0; j < lanes; ++j) lanes_x[j] = x[start + j];
        indices(lanes, lanes_x, index);
        for (int32_t j = 0; j < lanes; j += 4) _mm256_storeu_pd(result + start + j, read(index + j, lanes_x + j));
    }
}

static inline void TanArrayStages4(const double* x, double* result, int32_t n) noexcept {
    LookupArray4(
        x, result, n,
        [](int32_t lanes, const double* lanes_x, int32_t* index) {
            TanIndices(TanRegionOf(lanes_x[0]), lanes, lanes_x, index);
        },
        [](const int32_t* index, const double* lanes_x) { return TanOfIndex4(index, _mm256_load_pd(lanes_x)); });
}

static inline void AtanArrayStages4(const double* x, double* result, int32_t n) noexcept {
    LookupArray4(
        x, result, n,
        [](int32_t lanes, const double* lanes_x, int32_t* index) {
            AtanIndices(AtanRegionOf(lanes_x[0]), lanes, lanes_x, index);
        },
        [](const int32_t* index, const double*) { return TableRead4(AtanTable, index); });
}

}  // namespace noise

#endif
