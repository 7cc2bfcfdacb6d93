// The one form of each lookup that the noise routine's stages use: FastTan
// and FastAtan without jumps, so that a loop over many arguments vectorises.
// The region is chosen by comparisons that feed selects (the sign of the
// second tangent's argument is random, so a jump on it would mispredict half
// the time); then the same operations as the lookups: one subtraction (of 0
// in the first region, which changes no bit), one truncated quotient, one
// table read. The quotient is a product with the step's inverse, which
// truncates as the division does (LookupRegions.h).
//
// Internal linkage (static), like NoiseBits.h: each instruction set's
// translation unit compiles its own copy.
#ifndef KRAKLE_NOISE_LOOKUPFORMS_H
#define KRAKLE_NOISE_LOOKUPFORMS_H

#include <cstdint>

#include "noise/kernels/LookupRegions.h"
#include "noise/LookupTables.h"
#include "noise/math/NoiseBits.h"

namespace noise {

// A truncated quotient q >= 0, or NaN, as an index offset: NaN and negative
// quotients (from arguments outside the region's side) give 0, and the double
// is capped at 4096 before converting, so an infinite quotient saturates too.
static inline int32_t CappedQuotient(double q) noexcept {
    q = q > 0.0 ? q : 0.0;
    q = q < 4096.0 ? q : 4096.0;
    return static_cast<int32_t>(q);
}

// TanForm(x) = TanOfIndex(TanIndex(x), x): FastTan(x), in two parts so that
// a loop can compute the indices of many arguments apart from the table
// reads.
//   Domain: every double (NaN of any payload or sign, -0 and +0, infinities,
//     subnormals). The index lies in 0 to 2880 for every double, so a call
//     before the build reads a zero entry, never outside the table.
//   Result: once the tables are built, the entry FastTan returns, negated
//     exactly when x < 0; NaN gives entry 0 (+0), arguments past the last
//     cell the saturated entry 2880.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.TanFormIsFastTanToTheBit, for every instruction set's
//     copy: every cell edge and four ulps around it, the special values and
//     600000 random arguments and bit patterns, each with its negation (run
//     under the address sanitizer too, scripts/ci-sanitizers.sh). The
//     product for the quotient: LookupQuotients.ProductsTruncateAsQuotients
//     in the same file.
static inline int32_t TanIndex(double x) noexcept {
    using namespace lookup;
    const double magnitude = Magnitude(x);  // NaN stays NaN: region 1, quotient 0
    const LookupRegion* r = kTanRegions;
    const bool second = magnitude >= r[1].lo, third = magnitude >= r[2].lo;
    const double base = third ? r[2].base : (second ? r[1].base : r[0].base);
    const double inverse = third ? r[2].inverse : (second ? r[1].inverse : r[0].inverse);
    const int32_t offset = third ? r[2].offset : (second ? r[1].offset : r[0].offset);
    const int32_t i = offset + CappedQuotient((magnitude - base) * inverse);
    return i < kTanSaturatedIndex ? i : kTanSaturatedIndex;
}

// The factor of the tangent's entry for x: -1 where x < 0, else +1 (-0 and
// NaN are not negative: their entry keeps its sign). Times +1 or -1 gives
// exactly the entry or its negation (no entry is NaN). Not a XOR on the
// bits, which is slow on 32-bit x86 (see docs/performance.md, "Nothing but
// arithmetic").
static inline double TanSign(double x) noexcept { return x < 0.0 ? -1.0 : 1.0; }

// For the driver's one value per setting: a loop over random signs takes
// the lane form (TanOfIndexLanes, LaneLookups.h), whose sign is a lane mask; in a scalar loop GCC turns this select into a jump on the
// sign, mispredicted half the time (docs/performance.md, "The kernel sets
// from one list, before and after").
static inline double TanOfIndex(int32_t index, double x) noexcept { return TanTable[index] * TanSign(x); }


static inline double TanForm(double x) noexcept { return TanOfIndex(TanIndex(x), x); }

// AtanForm(x) = AtanTable[AtanIndex(x)]: FastAtan(x), in two parts as TanForm.
//   Domain: every double, as TanForm; the index lies in 0 to 2998.
//   Result: the entry FastAtan returns; negative arguments and NaN give
//     entry 0, 12706205 and above (infinity included) entry 2998.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.AtanFormIsFastAtanToTheBit, as for TanForm.
static inline int32_t AtanIndex(double x) noexcept {
    using namespace lookup;
    const LookupRegion* r = kAtanRegions;
    const bool second = x >= r[1].lo, third = x >= r[2].lo, beyond = x >= r[3].lo;
    const double base = third ? r[2].base : (second ? r[1].base : r[0].base);
    const double inverse = third ? r[2].inverse : (second ? r[1].inverse : r[0].inverse);
    const int32_t offset = third ? r[2].offset : (second ? r[1].offset : r[0].offset);
    const int32_t i = offset + CappedQuotient((x - base) * inverse);
    return beyond ? kAtanLastIndex : i;
}

static inline double AtanForm(double x) noexcept { return AtanTable[AtanIndex(x)]; }

}  // namespace noise

#endif
