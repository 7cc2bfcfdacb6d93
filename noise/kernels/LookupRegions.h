// The regions of the two lookups as data: where each region's arguments lie
// and the index arithmetic FastTan and FastAtan apply there. A loop that
// knows its arguments' region computes every index with one region's
// constants (one subtraction, one multiplication, one truncation) instead of
// choosing between three per argument; the arguments outside it are handed
// to the whole lookup form.
//
// Internal linkage (static), like LookupForms.h: each instruction set's
// translation unit compiles its own copy.
#ifndef KRAKLE_NOISE_LOOKUPREGIONS_H
#define KRAKLE_NOISE_LOOKUPREGIONS_H

#include <cstdint>
#include <limits>

#include "noise/LookupTables.h"
#include "noise/math/NoiseBits.h"

namespace noise {

// Arguments v with lo <= v < hi (never NaN) take the index
// min(offset + trunc(min(max((v - base) / step, 0), 4096)), last), the same
// operations as the whole form in that region. The tangent's regions are
// over the argument's magnitude.
//   Domain: v with lo <= v < hi, for one of the regions below.
//   Result: with inverse for 1 / step, the index TanIndex (over |x|) or
//     AtanIndex of LookupForms.h gives, which is FastTan's or FastAtan's.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupQuotients.ProductsTruncateAsQuotients (the product for the
//     quotient, every region) and LookupForms.TanFormIsFastTanToTheBit and
//     AtanFormIsFastAtanToTheBit (the regions' bounds, offsets and caps
//     against the lookups, through the AVX2 kernels' region loops).
//
// inverse is 1 / step, rounded, and the forms multiply by it instead of
// dividing by step: for every double d, trunc(min(max(d * inverse, 0),
// 4096)) is trunc(min(max(d / step, 0), 4096)), with a multiplication's
// latency and throughput instead of a division's. The product and the
// quotient are each within an ulp of d / step, so they differ by less than
// 2^-38 wherever either is at most 4097, and could truncate differently only
// within that of a whole number from 1 to 4096; there
// LookupForms.ProductsTruncateAsQuotients tries every double d, for every
// region. Elsewhere both exceed the cap, or are NaN, 0 or negative alike
// (an infinite step's inverse is 0: d * 0 is 0 or NaN where d / infinity
// is 0 or NaN).
struct LookupRegion {
    double base, step, inverse, lo, hi;
    int32_t offset, last;
};

constexpr double kNoBound = std::numeric_limits<double>::infinity();

static constexpr LookupRegion kTanRegions[3] = {
    {0.0, ::lookup::kTanStep1, 1.0 / ::lookup::kTanStep1, -kNoBound, ::lookup::kTanBound1, 0,
     ::lookup::kTanSaturatedIndex},
    {::lookup::kTanBound1, ::lookup::kTanStep2, 1.0 / ::lookup::kTanStep2, ::lookup::kTanBound1, ::lookup::kTanBound2,
     ::lookup::kTanOffset2, ::lookup::kTanSaturatedIndex},
    {::lookup::kTanBound2, ::lookup::kTanStep3, 1.0 / ::lookup::kTanStep3, ::lookup::kTanBound2, kNoBound,
     ::lookup::kTanOffset3, ::lookup::kTanSaturatedIndex}};

// The fourth region is everything from the last bound on: entry 2998, a
// quotient of 0 (an infinite step, inverse 0; infinity itself lies past
// hi).
static constexpr LookupRegion kAtanRegions[4] = {
    {0.0, ::lookup::kAtanStep1, 1.0 / ::lookup::kAtanStep1, -kNoBound, ::lookup::kAtanBound1, 0,
     ::lookup::kAtanLastIndex},
    {::lookup::kAtanBound1, ::lookup::kAtanStep2, 1.0 / ::lookup::kAtanStep2, ::lookup::kAtanBound1,
     ::lookup::kAtanBound2, ::lookup::kAtanOffset2, ::lookup::kAtanLastIndex},
    {::lookup::kAtanBound2, ::lookup::kAtanStep3, 1.0 / ::lookup::kAtanStep3, ::lookup::kAtanBound2,
     ::lookup::kAtanBound3, ::lookup::kAtanOffset3, ::lookup::kAtanLastIndex},
    {0.0, kNoBound, 0.0, ::lookup::kAtanBound3, kNoBound, ::lookup::kAtanLastIndex, ::lookup::kAtanLastIndex}};

// The region that holds x (NaN: the first): the lookups' first test that
// holds. A caller that computes a chunk's indices with the region of its
// first argument gets the right index for every argument whichever region
// it passes (the arguments outside it take the whole form); the region
// decides only how many do.
static inline const LookupRegion& TanRegionOf(double x) noexcept {
    const double magnitude = Magnitude(x);
    return kTanRegions[(magnitude >= ::lookup::kTanBound1 ? 1 : 0) + (magnitude >= ::lookup::kTanBound2 ? 1 : 0)];
}

static inline const LookupRegion& AtanRegionOf(double x) noexcept {
    return kAtanRegions[(x >= ::lookup::kAtanBound1 ? 1 : 0) + (x >= ::lookup::kAtanBound2 ? 1 : 0) +
                        (x >= ::lookup::kAtanBound3 ? 1 : 0)];
}

}  // namespace noise

#endif
