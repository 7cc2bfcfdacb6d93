// The lookups four lanes at a time, for the AVX2 kernels only: the indices
// of a whole chunk's arguments from one region's constants, the arguments
// outside that region (a few, or none) by the whole form, and the table
// reads. Every index is the one FastTan or FastAtan takes, bit for bit.
// The AVX2 kernel's tan_array and atan_array are built from these, and
// tests/fastpath/LookupFormsTest.cpp (LookupForms.TanFormIsFastTanToTheBit,
// AtanFormIsFastAtanToTheBit) runs them over every cell edge, the special
// values and random arguments, in whole chunks (each chunk's region from its
// first argument, every region in turn) and in chunks of 16 (the short-chunk
// forms). The kernels' stages that call them are checked against the plain
// routine by tests/fastpath/KernelStagesTest.cpp and FastPathTest.cpp.
//
// Included only by the AVX2 unit; internal linkage (static) throughout.
#ifndef KRAKLE_NOISE_AVX2LOOKUPS_H
#define KRAKLE_NOISE_AVX2LOOKUPS_H

#include <immintrin.h>

#include <cstdint>

#include "noise/platform/IsaPlatform.h"
#include "noise/kernels/LookupForms.h"
#include "noise/kernels/LookupRegions.h"
#include "noise/kernels/NoiseKernels.h"

namespace noise {

// Magnitude (NoiseBits.h) in four lanes: the sign bits cleared, NaN
// payloads kept. Checked with TanIndex4 below.
static inline __m256d MagnitudeOf4(__m256d x) noexcept {
    return _mm256_and_pd(x, _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(~kDoubleSignBit))));
}

// table[index[0..3]]: four loads rather than a gather, which was slower
// (see docs/performance.md, "Measurement notes").
static inline __m256d TableRead4(const double* table, const int32_t* index) noexcept {
    const __m128d low = _mm_loadh_pd(_mm_load_sd(table + index[0]), table + index[1]);
    const __m128d high = _mm_loadh_pd(_mm_load_sd(table + index[2]), table + index[3]);
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
}

// TanOfIndex (LookupForms.h) in four lanes.
//   Domain: indices from the index functions below (0 to 2880), and the
//     arguments they came from: any doubles.
//   Result: TanOfIndex(index[i], x[i]) in lane i, bit for bit: the entry,
//     its sign bit flipped where x < 0 (-0 and NaN are not), the same bits
//     as the product with -1 since no entry is NaN.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.TanFormIsFastTanToTheBit (every argument also negated, NaN
//     patterns of both signs).
static inline __m256d TanOfIndex4(const int32_t* index, __m256d x) noexcept {
    const __m256d negative = _mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_LT_OQ);
    return _mm256_xor_pd(TableRead4(TanTable, index), _mm256_and_pd(negative, _mm256_set1_pd(-0.0)));
}

// ---- the whole forms, for arguments of any region -------------------------

// second and third are whole lane masks (comparisons), so a first value of
// 0 is an and; a select of a zero would make the compiler widen the mask's
// sign bit first.
static inline __m256d Choose3(__m256d second, __m256d third, double first_value, double second_value,
                              double third_value) noexcept {
    const __m256d low = first_value == 0.0
                            ? _mm256_and_pd(second, _mm256_set1_pd(second_value))
                            : _mm256_blendv_pd(_mm256_set1_pd(first_value), _mm256_set1_pd(second_value), second);
    return _mm256_blendv_pd(low, _mm256_set1_pd(third_value), third);
}

// CappedQuotient (LookupForms.h) in four lanes: NaN and negative give 0,
// the cap 4096 keeps infinity in range. Checked with TanIndex4 and
// AtanIndex4 below.
static inline __m128i WholeQuotient4(__m256d q) noexcept {
    q = _mm256_max_pd(q, _mm256_setzero_pd());  // the second operand where q is NaN
    q = _mm256_min_pd(q, _mm256_set1_pd(4096.0));
    return _mm256_cvttpd_epi32(q);
}

// offset + the quotient of v in whichever of the first three regions of r
// each lane lies, before the lookup's own cap: the regions' constants
// selected per lane (r[1] and r[2] start at their lo).
static inline __m128i ThreeRegionIndex4(__m256d v, const LookupRegion* r) noexcept {
    const __m256d second = _mm256_cmp_pd(v, _mm256_set1_pd(r[1].lo), _CMP_GE_OQ);
    const __m256d third = _mm256_cmp_pd(v, _mm256_set1_pd(r[2].lo), _CMP_GE_OQ);
    const __m256d base = Choose3(second, third, r[0].base, r[1].base, r[2].base);
    const __m256d inverse = Choose3(second, third, r[0].inverse, r[1].inverse, r[2].inverse);
    const __m256d offset = Choose3(second, third, r[0].offset, r[1].offset, r[2].offset);
    const __m128i q = WholeQuotient4(_mm256_mul_pd(_mm256_sub_pd(v, base), inverse));
    return _mm_add_epi32(_mm256_cvttpd_epi32(offset), q);
}

// TanIndex (LookupForms.h) of four arguments, the region chosen per lane.
//   Domain: every double in every lane, as TanIndex.
//   Result: TanIndex(x[i]) in lane i.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.TanFormIsFastTanToTheBit: the lanes outside their chunk's
//     region, and the short chunks whose lanes reach the third region.
static inline __m128i TanIndex4(__m256d x) noexcept {
    const __m128i i = ThreeRegionIndex4(MagnitudeOf4(x), kTanRegions);
    return _mm_min_epi32(i, _mm_set1_epi32(::lookup::kTanSaturatedIndex));
}

// TanIndex of four arguments from the first two regions' constants only,
// and neither cap (the quotients stay below 951).
//   Domain: any doubles.
//   Result: TanIndex(x[i]) in every lane whose magnitude lies below
//     kTanBound2 or is NaN; the lanes at or above it are set in third (left
//     as they were elsewhere), and their index is not TanIndex.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.TanFormIsFastTanToTheBit, chunks of 16 (through
//     SecondTanIndices).
static inline __m128i TwoRegionTanIndex4(__m256d x, __m256d& third) noexcept {
    const LookupRegion* r = kTanRegions;
    const __m256d v = MagnitudeOf4(x);
    const __m256d second = _mm256_cmp_pd(v, _mm256_set1_pd(r[1].lo), _CMP_GE_OQ);
    third = _mm256_or_pd(third, _mm256_cmp_pd(v, _mm256_set1_pd(r[2].lo), _CMP_GE_OQ));
    const __m256d base = _mm256_and_pd(second, _mm256_set1_pd(r[1].base));
    const __m256d inverse = _mm256_blendv_pd(_mm256_set1_pd(r[0].inverse), _mm256_set1_pd(r[1].inverse), second);
    const __m256d offset = _mm256_and_pd(second, _mm256_set1_pd(r[1].offset));
    // NaN quotients give 0, as the max's second operand.
    const __m256d q = _mm256_max_pd(_mm256_mul_pd(_mm256_sub_pd(v, base), inverse), _mm256_setzero_pd());
    return _mm_add_epi32(_mm256_cvttpd_epi32(offset), _mm256_cvttpd_epi32(q));
}

// Up to this many lanes a chunk takes the whole form on every lane: in a
// short chunk the second pass over the outside lanes costs more than the
// region's constants save (see docs/performance.md, "Measurement notes").
constexpr int32_t kWholeFormLanes = 16;

// TanIndex of x[0] to x[4 * groups - 1] by the whole form. Out of line: a
// short chunk's second tangent comes here seldom, and inline it crowds the
// two-region pass (see docs/performance.md, "Measurement notes").
static KRAKLE_NOINLINE void WholeTanIndices(int32_t groups, const double* x, int32_t* index) noexcept {
    for (int32_t g = 0; g < groups; ++g)
        _mm_store_si128(reinterpret_cast<__m128i*>(index + 4 * g), TanIndex4(_mm256_load_pd(x + 4 * g)));
}

// TanIndex of the 4 * groups arguments x_of(0), x_of(1), ... into index,
// for the second tangent of a short chunk: the first two regions'
// constants, and the whole form on every group if some lane reaches the
// third.
//   Domain: groups from 1 to kWholeFormLanes / 4; any doubles.
//   Result: index[j] = TanIndex(argument j) for every lane.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.TanFormIsFastTanToTheBit (chunks of 16, arguments in every
//     region); tests/fastpath/KernelStagesTest.cpp,
//     KernelStages.TheHeldKernelGivesThePlainSampleOfEveryDraw (the held
//     kernel's short blocks, every draw).
template <class Arguments>
static inline void SecondTanIndices(int32_t groups, Arguments x_of, int32_t* index) noexcept {
    __m256d third = _mm256_setzero_pd();
    for (int32_t g = 0; g < groups; ++g)
        _mm_store_si128(reinterpret_cast<__m128i*>(index + 4 * g), TwoRegionTanIndex4(x_of(g), third));
    if (_mm256_movemask_pd(third) == 0) return;
    alignas(32) double x[kWholeFormLanes];
    for (int32_t g = 0; g < groups; ++g) _mm256_store_pd(x + 4 * g, x_of(g));
    WholeTanIndices(groups, x, index);
}

// AtanIndex (LookupForms.h) of four arguments, the region chosen per lane.
//   Domain: every double in every lane, as AtanIndex.
//   Result: AtanIndex(x[i]) in lane i.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.AtanFormIsFastAtanToTheBit (chunks of 16 and the lanes
//     outside their chunk's region).
static inline __m128i AtanIndex4(__m256d x) noexcept {
    using namespace lookup;
    const __m128i i = ThreeRegionIndex4(x, kAtanRegions);
    const __m256d beyond = _mm256_cmp_pd(x, _mm256_set1_pd(kAtanBound3), _CMP_GE_OQ);
    // The 64-bit lane masks narrowed to 32 bits: the low half of each.
    const __m256i low_halves = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i halves = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(beyond), low_halves);
    return _mm_blendv_epi8(i, _mm_set1_epi32(kAtanLastIndex), _mm256_castsi256_si128(halves));
}

// ---- a chunk's indices from one region ------------------------------------

// Lanes of a chunk (indices into its arrays) whose arguments lie outside the
// region its indices were computed for.
struct OutsideLanes {
    int32_t count = 0;
    int32_t lane[kChunkLanes + 4];  // room for the four a group may add
};

// The set lanes of a four-bit mask, first to last, and their number.
alignas(16) static const int32_t kSetLanes[16][4] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}, {0, 1, 2, 0},
    {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0}, {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
static const int32_t kSetCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// Adds the lanes j to j + 3 set in mask to the count lanes listed so far,
// without a jump. The count is the caller's local, kept in a register: the
// lanes' stores could alias the struct's member.
static inline void AddOutside(OutsideLanes& outside, int32_t& count, int32_t j, int mask) noexcept {
    const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(kSetLanes[mask]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(outside.lane + count), _mm_add_epi32(_mm_set1_epi32(j), lanes));
    count += kSetCount[mask];
}

// index[j] for the arguments x[j], computed with region r's constants; the
// lanes outside r go to outside. kMagnitude: the tangent's regions, over |x|.
//   Domain: lanes a multiple of 4, at most kChunkLanes; x aligned to 32
//     bytes; any doubles; r one of kTanRegions (kMagnitude) or kAtanRegions.
//   Result: for every lane with r.lo <= v < r.hi (v = |x| for the tangent)
//     the index TanIndex or AtanIndex gives; every other lane, NaN included,
//     listed in outside, first to last, with an index to be replaced.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.TanFormIsFastTanToTheBit and AtanFormIsFastAtanToTheBit
//     (whole chunks whose first argument lies in each region in turn,
//     through LookupIndices below).
template <bool kMagnitude>
static inline void RegionIndices(const LookupRegion& r, int32_t lanes, const double* x, int32_t* index,
                                 OutsideLanes& outside) noexcept {
    const __m256d base = _mm256_set1_pd(r.base), inverse = _mm256_set1_pd(r.inverse);
    const __m256d lo = _mm256_set1_pd(r.lo), hi = _mm256_set1_pd(r.hi);
    const __m128i offset = _mm_set1_epi32(r.offset), last = _mm_set1_epi32(r.last);
    int32_t count = 0;
    for (int32_t j = 0; j < lanes; j += 4) {
        const __m256d a = _mm256_load_pd(x + j);
        const __m256d v = kMagnitude ? MagnitudeOf4(a) : a;
        const __m128i q = WholeQuotient4(_mm256_mul_pd(_mm256_sub_pd(v, base), inverse));
        _mm_store_si128(reinterpret_cast<__m128i*>(index + j), _mm_min_epi32(_mm_add_epi32(q, offset), last));
        const __m256d below = _mm256_cmp_pd(v, lo, _CMP_NGE_UQ);  // NaN too
        AddOutside(outside, count, j, _mm256_movemask_pd(_mm256_or_pd(below, _mm256_cmp_pd(v, hi, _CMP_GE_OQ))));
    }
    outside.count = count;
}

// The same for the tangent's first region, whose constants leave out most
// of the operations: its lanes (0 <= |x| < kTanBound1) take trunc(|x| /
// kTanStep1), below 950; the others, NaN included, are outside, and the
// index stored for them is overwritten. Contract and proof as
// RegionIndices for kTanRegions[0].
static inline void FirstTanRegionIndices(int32_t lanes, const double* x, int32_t* index,
                                         OutsideLanes& outside) noexcept {
    const __m256d inverse = _mm256_set1_pd(kTanRegions[0].inverse), hi = _mm256_set1_pd(kTanRegions[0].hi);
    int32_t count = 0;
    for (int32_t j = 0; j < lanes; j += 4) {
        const __m256d v = MagnitudeOf4(_mm256_load_pd(x + j));
        _mm_store_si128(reinterpret_cast<__m128i*>(index + j), _mm256_cvttpd_epi32(_mm256_mul_pd(v, inverse)));
        AddOutside(outside, count, j, _mm256_movemask_pd(_mm256_cmp_pd(v, hi, _CMP_NLT_UQ)));
    }
    outside.count = count;
}

// The outside lanes' indices by the whole form, four at a time (the last
// group repeats its first lane).
template <class WholeForm>
static inline void IndicesOutside(const OutsideLanes& outside, const double* x, int32_t* index,
                                  WholeForm form) noexcept {
    for (int32_t k = 0; k < outside.count; k += 4) {
        const int32_t* l = outside.lane + k;
        const int32_t l0 = l[0], l1 = k + 1 < outside.count ? l[1] : l0, l2 = k + 2 < outside.count ? l[2] : l0,
                      l3 = k + 3 < outside.count ? l[3] : l0;
        alignas(16) int32_t i[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(i), form(_mm256_setr_pd(x[l0], x[l1], x[l2], x[l3])));
        index[l0] = i[0], index[l1] = i[1], index[l2] = i[2], index[l3] = i[3];
    }
}

// Every lane's index by the lookup's region r: the whole form on a short
// chunk; else r's constants (the tangent's first region with its own loop)
// and the whole form on the lanes outside r. kMagnitude: the tangent.
//   Domain: as RegionIndices; r any region of the lookup (a region that
//     holds few of the arguments only sends more lanes to the whole form).
//   Result: index[j] = TanIndex(x[j]) (kMagnitude) or AtanIndex(x[j]) for
//     every lane.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.TanFormIsFastTanToTheBit and AtanFormIsFastAtanToTheBit,
//     whole chunks and chunks of 16.
template <bool kMagnitude, class WholeForm>
static inline void LookupIndices(const LookupRegion& r, int32_t lanes, const double* x, int32_t* index,
                                 WholeForm form) noexcept {
    if (lanes <= kWholeFormLanes) {
        if (kMagnitude && &r == &kTanRegions[0]) {
            // The second tangent's arguments: few reach the third region,
            // and a chunk whose arguments all stay below it (most short
            // ones) takes the first two regions' constants.
            SecondTanIndices(lanes / 4, [x](int32_t g) { return _mm256_load_pd(x + 4 * g); }, index);
            return;
        }
        for (int32_t j = 0; j < lanes; j += 4)
            _mm_store_si128(reinterpret_cast<__m128i*>(index + j), form(_mm256_load_pd(x + j)));
        return;
    }
    OutsideLanes outside;
    if (kMagnitude && &r == &kTanRegions[0]) {
        FirstTanRegionIndices(lanes, x, index, outside);
    } else {
        RegionIndices<kMagnitude>(r, lanes, x, index, outside);
    }
    IndicesOutside(outside, x, index, form);
}

// TanIndex of x[j] for every lane (x aligned to 32 bytes), computed with
// region r: the tangent's arguments in a chunk mostly share one region (the
// second tangent's the first, whatever the draws). AtanIndices the same for
// AtanIndex. Contract and proof: LookupIndices.
static inline void TanIndices(const LookupRegion& r, int32_t lanes, const double* x, int32_t* index) noexcept {
    LookupIndices<true>(r, lanes, x, index, [](__m256d v) { return TanIndex4(v); });
}

static inline void AtanIndices(const LookupRegion& r, int32_t lanes, const double* x, int32_t* index) noexcept {
    LookupIndices<false>(r, lanes, x, index, [](__m256d v) { return AtanIndex4(v); });
}

}  // namespace noise

#endif
