// The lookups of the kernels' stages over a lane type V (LaneOps.h): the
// indices of a whole chunk's arguments from one region's constants, the
// arguments outside that region (a few, or none) by the whole form, and
// the table reads. Every index is the one FastTan or FastAtan takes, bit
// for bit, whatever the lane type. Each kernel set's tan_array and
// atan_array are built from these, and tests/fastpath/LookupFormsTest.cpp
// (LookupForms.TanFormIsFastTanToTheBit, AtanFormIsFastAtanToTheBit) runs
// them over every cell edge, the special values and random arguments, in
// whole chunks (each chunk's region from its first argument, every region
// in turn) and in chunks of 16 (the short-chunk forms), for every set. The
// stages that call them are checked against the plain routine by
// tests/fastpath/KernelStagesTest.cpp and FastPathTest.cpp.
//
// Internal linkage (static) throughout, in the unit's namespace: each
// instruction set's unit compiles its own copy.
#ifndef KRAKLE_NOISE_LANELOOKUPS_H
#define KRAKLE_NOISE_LANELOOKUPS_H

#include <cstdint>

#include "noise/LookupTables.h"
#include "noise/kernels/LaneOps.h"
#include "noise/kernels/LookupRegions.h"
#include "noise/kernels/NoiseKernels.h"
#include "noise/platform/IsaPlatform.h"

namespace noise {
inline namespace KRAKLE_ISA {

// TanOfIndex (LookupForms.h) over the lanes of V.
//   Domain: indices from the index functions below (0 to 2880), and the
//     arguments they came from: any doubles.
//   Result: TanOfIndex(index[i], x[i]) in lane i, bit for bit: the entry,
//     its sign bit flipped where x < 0 (-0 and NaN are not), the same bits
//     as the product with -1 since no entry is NaN.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.TanFormIsFastTanToTheBit (every argument also negated, NaN
//     patterns of both signs).
template <class V>
static inline V TanOfIndexLanes(const int32_t* index, V x) noexcept {
    return FlipSignWhere(x < Broadcast<V>(0.0), Gather(x, TanTable, index));
}

// ---- the whole forms, for arguments of any region -------------------------

// The first region's value where neither mask is set, the second's where
// second is, the third's where third is (third implies second). A first
// value of 0 is a mask's and: a select of a zero would make the compiler
// widen the mask's sign bit first.
template <class V, class M>
static inline V Choose3(M second, M third, double first_value, double second_value, double third_value) noexcept {
    const V low = first_value == 0.0 ? KeepWhere(second, Broadcast<V>(second_value))
                                     : Select(second, Broadcast<V>(second_value), Broadcast<V>(first_value));
    return Select(third, Broadcast<V>(third_value), low);
}

// CappedQuotient (LookupForms.h) over the lanes: NaN and negative give 0,
// the cap 4096 keeps infinity in range. Checked with TanIndexLanes and
// AtanIndexLanes below.
template <class V>
static inline auto WholeQuotient(V q) noexcept {
    q = Max(q, Broadcast<V>(0.0));  // the second operand where q is NaN
    q = Min(q, Broadcast<V>(4096.0));
    return Truncate(q);
}

// offset + the quotient of v in whichever of the first three regions of r
// each lane lies, before the lookup's own cap: the regions' constants
// selected per lane (r[1] and r[2] start at their lo).
template <class V>
static inline auto ThreeRegionIndex(V v, const LookupRegion* r) noexcept {
    const auto second = v >= Broadcast<V>(r[1].lo);
    const auto third = v >= Broadcast<V>(r[2].lo);
    const V base = Choose3<V>(second, third, r[0].base, r[1].base, r[2].base);
    const V inverse = Choose3<V>(second, third, r[0].inverse, r[1].inverse, r[2].inverse);
    const V offset = Choose3<V>(second, third, r[0].offset, r[1].offset, r[2].offset);
    return Truncate(offset) + WholeQuotient((v - base) * inverse);
}

// TanIndex (LookupForms.h) of each lane's argument, the region chosen per lane.
//   Domain: every double in every lane, as TanIndex.
//   Result: TanIndex(x[i]) in lane i.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.TanFormIsFastTanToTheBit: the lanes outside their chunk's
//     region, and the short chunks whose lanes reach the third region;
//     LookupForms.TwoLaneTanFormIsFastTanToTheBit, over Double2 as the short
//     blocks take it (tests/fastpath/FastPathTest.cpp,
//     FastPath.ShortBlocksOfEveryLength, their samples, every draw).
template <class V>
static inline auto TanIndexLanes(V x) noexcept {
    return MinInts(ThreeRegionIndex(MagnitudeOf(x), kTanRegions), ::lookup::kTanSaturatedIndex);
}

// TanIndex of each lane from the first two regions' constants only, and
// neither cap (the quotients stay below 951).
//   Domain: any doubles.
//   Result: TanIndex(x[i]) in every lane whose magnitude lies below
//     kTanBound2 or is NaN; the lanes at or above it are set in third (left
//     as they were elsewhere), and their index is not TanIndex.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.TanFormIsFastTanToTheBit, chunks of 16 (through
//     SecondTanIndices).
template <class V, class M>
static inline auto TwoRegionTanIndex(V x, M& third) noexcept {
    const LookupRegion* r = kTanRegions;
    const V v = MagnitudeOf(x);
    const auto second = v >= Broadcast<V>(r[1].lo);
    third = third | (v >= Broadcast<V>(r[2].lo));
    const V base = KeepWhere(second, Broadcast<V>(r[1].base));
    const V inverse = Select(second, Broadcast<V>(r[1].inverse), Broadcast<V>(r[0].inverse));
    const V offset = KeepWhere(second, Broadcast<V>(r[1].offset));
    // NaN quotients give 0, as the max's second operand.
    const V q = Max((v - base) * inverse, Broadcast<V>(0.0));
    return Truncate(offset) + Truncate(q);
}

// Up to this many lanes a chunk takes the whole form on every lane: in a
// short chunk the second pass over the outside lanes costs more than the
// region's constants save (see docs/performance.md, "Measurement notes").
constexpr int32_t kWholeFormLanes = 16;

// TanIndex of x[0] to x[n - 1] (n a multiple of the lanes) by the whole
// form. Out of line: a short chunk's second tangent comes here seldom, and
// inline it crowds the two-region pass (see docs/performance.md,
// "Measurement notes").
template <class V>
static KRAKLE_NOINLINE void WholeTanIndices(int32_t n, const double* x, int32_t* index) noexcept {
    for (int32_t j = 0; j < n; j += kLanesOf<V>) StoreInts(index + j, TanIndexLanes(LoadLanes<V>(x + j)));
}

// TanIndex of the arguments x_of(0), x_of(1), ... (groups of V's lanes, n
// lanes in all) into index, for the second tangent of a short chunk: the
// first two regions' constants, and the whole form on every lane if some
// lane reaches the third.
//   Domain: n a multiple of the lanes, up to kWholeFormLanes; any doubles.
//   Result: index[j] = TanIndex(argument j) for every lane.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.TanFormIsFastTanToTheBit (chunks of 16, arguments in every
//     region); tests/fastpath/KernelStagesTest.cpp,
//     KernelStages.TheHeldKernelGivesThePlainSampleOfEveryDraw (the held
//     kernel's short blocks, every draw).
template <class V, class Arguments>
static inline void SecondTanIndices(int32_t n, Arguments x_of, int32_t* index) noexcept {
    constexpr int32_t kLanes = kLanesOf<V>;
    auto third = Broadcast<V>(0.0) < Broadcast<V>(0.0);  // no lane
    for (int32_t g = 0; g * kLanes < n; ++g) StoreInts(index + g * kLanes, TwoRegionTanIndex(x_of(g), third));
    if (MaskBits(third) == 0) return;
    alignas(64) double x[kWholeFormLanes] = {};  // the rare path: zeros keep the compiler sure x is written
    for (int32_t g = 0; g * kLanes < n; ++g) StoreLanes(x + g * kLanes, x_of(g));
    WholeTanIndices<V>(n, x, index);
}

// AtanIndex (LookupForms.h) of each lane's argument, the region chosen per lane.
//   Domain: every double in every lane, as AtanIndex.
//   Result: AtanIndex(x[i]) in lane i.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.AtanFormIsFastAtanToTheBit (chunks of 16 and the lanes
//     outside their chunk's region).
template <class V>
static inline auto AtanIndexLanes(V x) noexcept {
    using namespace lookup;
    const auto beyond = x >= Broadcast<V>(kAtanBound3);
    return SelectInts(beyond, SplatInts(x, kAtanLastIndex), ThreeRegionIndex(x, kAtanRegions));
}

// ---- a chunk's indices from one region ------------------------------------

// Lanes of a chunk (indices into its arrays) whose arguments lie outside the
// region its indices were computed for.
struct OutsideLanes {
    int32_t count = 0;
    int32_t lane[kChunkLanes + 8];  // room for the lanes a group may add
};

// The set lanes of a four-bit mask, first to last, and their number.
alignas(16) static const int32_t kSetLanes[16][4] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}, {0, 1, 2, 0},
    {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0}, {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
static const int32_t kSetCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// Adds the lanes j, j + 1, ... set in mask (kLanes of them: up to four, or
// eight as two halves) to the count lanes listed so far, without a jump.
// The count is the caller's local, kept in a register: the lanes' stores
// could alias the struct's member.
template <int32_t kLanes>
static inline void AddOutside(OutsideLanes& outside, int32_t& count, int32_t j, int mask) noexcept {
    for (int32_t half = 0; half < (kLanes + 3) / 4; ++half) {
        const int m = (mask >> (4 * half)) & 15;
#if defined(KRAKLE_DOUBLE2_SSE2)
        const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(kSetLanes[m]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outside.lane + count),
                         _mm_add_epi32(_mm_set1_epi32(j + 4 * half), lanes));
#else
        for (int32_t k = 0; k < 4; ++k) outside.lane[count + k] = j + 4 * half + kSetLanes[m][k];
#endif
        count += kSetCount[m];
    }
}

// The lanes outside a region into outside: none when no lane of any (the
// union of every group's mask, taken in the index pass) is set, the common
// case, which costs the index pass one "or" per group; else a second pass
// lists the lanes of each group's mask beyond(j), first to last.
template <class V, class M, class Beyond>
static inline void ListOutside(OutsideLanes& outside, int32_t lanes, M any, Beyond beyond) noexcept {
    int32_t count = 0;
    if (MaskBits(any) != 0)
        for (int32_t j = 0; j < lanes; j += kLanesOf<V>) AddOutside<kLanesOf<V>>(outside, count, j, MaskBits(beyond(j)));
    outside.count = count;
}

// index[j] for the arguments x[j], computed with region r's constants; the
// lanes outside r go to outside. kMagnitude: the tangent's regions, over |x|.
//   Domain: lanes a multiple of V's lanes, at most kChunkLanes; any
//     doubles; r one of kTanRegions (kMagnitude) or kAtanRegions.
//   Result: for every lane with r.lo <= v < r.hi (v = |x| for the tangent)
//     the index TanIndex or AtanIndex gives; every other lane, NaN included,
//     listed in outside, first to last, with an index to be replaced.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.TanFormIsFastTanToTheBit and AtanFormIsFastAtanToTheBit
//     (whole chunks whose first argument lies in each region in turn,
//     through LookupIndices below).
template <class V, bool kMagnitude>
static inline void RegionIndices(const LookupRegion& r, int32_t lanes, const double* x, int32_t* index,
                                 OutsideLanes& outside) noexcept {
    const V base = Broadcast<V>(r.base), inverse = Broadcast<V>(r.inverse);
    const V lo = Broadcast<V>(r.lo), hi = Broadcast<V>(r.hi);
    auto magnitude = [](V a) { return kMagnitude ? MagnitudeOf(a) : a; };
    auto beyond = [&](V v) { return NotAtLeast(v, lo) | (v >= hi); };  // NaN too
    auto any = Broadcast<V>(0.0) < Broadcast<V>(0.0);  // no lane
    for (int32_t j = 0; j < lanes; j += kLanesOf<V>) {
        const V v = magnitude(LoadLanes<V>(x + j));
        const auto q = WholeQuotient((v - base) * inverse);
        StoreInts(index + j, MinInts(q + SplatInts(v, r.offset), r.last));
        any = any | beyond(v);
    }
    ListOutside<V>(outside, lanes, any, [&](int32_t j) { return beyond(magnitude(LoadLanes<V>(x + j))); });
}

// The same for the tangent's first region, whose constants leave out most
// of the operations: its lanes (0 <= |x| < kTanBound1) take trunc(|x| /
// kTanStep1), below 950; the others, NaN included, are outside, and the
// index stored for them is overwritten. Contract and proof as
// RegionIndices for kTanRegions[0].
template <class V>
static inline void FirstTanRegionIndices(int32_t lanes, const double* x, int32_t* index,
                                         OutsideLanes& outside) noexcept {
    const V inverse = Broadcast<V>(kTanRegions[0].inverse), hi = Broadcast<V>(kTanRegions[0].hi);
    int32_t count = 0;
    for (int32_t j = 0; j < lanes; j += kLanesOf<V>) {
        const V v = MagnitudeOf(LoadLanes<V>(x + j));
        StoreInts(index + j, Truncate(v * inverse));
        AddOutside<kLanesOf<V>>(outside, count, j, MaskBits(NotLess(v, hi)));
    }
    outside.count = count;
}

// The outside lanes' indices by the whole form, V's lanes at a time (the
// last group repeats its first lane).
template <class V, class WholeForm>
static inline void IndicesOutside(const OutsideLanes& outside, const double* x, int32_t* index,
                                  WholeForm form) noexcept {
    constexpr int32_t kLanes = kLanesOf<V>;
    for (int32_t k = 0; k < outside.count; k += kLanes) {
        int32_t l[kLanes];
        for (int32_t i = 0; i < kLanes; ++i) l[i] = k + i < outside.count ? outside.lane[k + i] : outside.lane[k];
        alignas(32) int32_t i_of[kLanes];
        StoreInts(i_of, form(Gather(Broadcast<V>(0.0), x, l)));
        for (int32_t i = 0; i < kLanes; ++i) index[l[i]] = i_of[i];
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
template <class V, bool kMagnitude, class WholeForm>
static inline void LookupIndices(const LookupRegion& r, int32_t lanes, const double* x, int32_t* index,
                                 WholeForm form) noexcept {
    constexpr int32_t kLanes = kLanesOf<V>;
    if (lanes <= kWholeFormLanes) {
        if (kMagnitude && &r == &kTanRegions[0]) {
            // The second tangent's arguments: few reach the third region,
            // and a chunk whose arguments all stay below it (most short
            // ones) takes the first two regions' constants.
            SecondTanIndices<V>(lanes, [x](int32_t g) { return LoadLanes<V>(x + g * kLanes); }, index);
            return;
        }
        for (int32_t j = 0; j < lanes; j += kLanes) StoreInts(index + j, form(LoadLanes<V>(x + j)));
        return;
    }
    OutsideLanes outside;
    if (kMagnitude && &r == &kTanRegions[0]) {
        FirstTanRegionIndices<V>(lanes, x, index, outside);
    } else {
        RegionIndices<V, kMagnitude>(r, lanes, x, index, outside);
    }
    IndicesOutside<V>(outside, x, index, form);
}

// TanIndex of x[j] for every lane, computed with region r: the tangent's
// arguments in a chunk mostly share one region (the second tangent's the
// first, whatever the draws). AtanIndices the same for AtanIndex. Contract
// and proof: LookupIndices.
template <class V>
static inline void TanIndices(const LookupRegion& r, int32_t lanes, const double* x, int32_t* index) noexcept {
    LookupIndices<V, true>(r, lanes, x, index, [](V v) { return TanIndexLanes(v); });
}

template <class V>
static inline void AtanIndices(const LookupRegion& r, int32_t lanes, const double* x, int32_t* index) noexcept {
    LookupIndices<V, false>(r, lanes, x, index, [](V v) { return AtanIndexLanes(v); });
}

}  // namespace KRAKLE_ISA
}  // namespace noise

#endif
