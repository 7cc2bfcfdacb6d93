// The one form of each lookup that the noise routine's stages use: FastTan
// and FastAtan without jumps, so that a loop over many arguments vectorises.
// The region is chosen by comparisons that feed selects (the sign of the
// second tangent's argument is random, so a jump on it would mispredict half
// the time); then the same operations as the lookups: one subtraction (of 0
// in the first region, which changes no bit), one division, one truncation,
// one table read.
//
// Internal linkage (static), like NoiseBits.h: each instruction set's
// translation unit compiles its own copy.
#ifndef KRAKLE_NOISE_LOOKUPFORMS_H
#define KRAKLE_NOISE_LOOKUPFORMS_H

#include <cstdint>

#include "LookupTables.h"
#include "NoiseBits.h"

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
// a loop can compute the indices of many arguments (the divisions) apart
// from the table reads.
//   Domain: every double (NaN of any payload or sign, -0 and +0, infinities,
//     subnormals); the tables built or still zero.
//   Result: the entry FastTan returns, negated exactly when x < 0; NaN gives
//     entry 0 (+0), arguments past the last cell the saturated entry 2880.
//   Proof: LookupForms.TanFormIsFastTanToTheBit, for every instruction set's
//     copy: every cell edge and four ulps around it, the special values and
//     600000 random arguments and bit patterns, each with its negation.
static inline int32_t TanIndex(double x) noexcept {
    using namespace lookup;
    const double magnitude = Magnitude(x);  // NaN stays NaN: region 1, quotient 0
    const bool second = magnitude >= kTanBound1, third = magnitude >= kTanBound2;
    const double base = third ? kTanBound2 : (second ? kTanBound1 : 0.0);
    const double step = third ? kTanStep3 : (second ? kTanStep2 : kTanStep1);
    const int32_t offset = third ? kTanOffset3 : (second ? kTanOffset2 : 0);
    const int32_t i = offset + CappedQuotient((magnitude - base) / step);
    return i < kTanSaturatedIndex ? i : kTanSaturatedIndex;
}

static inline double TanOfIndex(int32_t index, double x) noexcept {
    // Times +1 or -1: exactly the entry or its negation (no entry is NaN),
    // and a select of constants, never a jump on the random sign. Not a XOR
    // on the bits: 32-bit x86 does that in two halves through memory. -0
    // and NaN are not negative: their entry keeps its sign.
    const double sign = x < 0.0 ? -1.0 : 1.0;
    return TanTable[index] * sign;
}

static inline double TanForm(double x) noexcept { return TanOfIndex(TanIndex(x), x); }

// AtanForm(x) = AtanTable[AtanIndex(x)]: FastAtan(x), in two parts as TanForm.
//   Domain: every double, as TanForm.
//   Result: the entry FastAtan returns; negative arguments and NaN give
//     entry 0, 12706205 and above (infinity included) entry 2998.
//   Proof: LookupForms.AtanFormIsFastAtanToTheBit, as for TanForm.
static inline int32_t AtanIndex(double x) noexcept {
    using namespace lookup;
    const bool second = x >= kAtanBound1, third = x >= kAtanBound2, beyond = x >= kAtanBound3;
    const double base = third ? kAtanBound2 : (second ? kAtanBound1 : 0.0);
    const double step = third ? kAtanStep3 : (second ? kAtanStep2 : kAtanStep1);
    const int32_t offset = third ? kAtanOffset3 : (second ? kAtanOffset2 : 0);
    const int32_t i = offset + CappedQuotient((x - base) / step);
    return beyond ? kAtanLastIndex : i;
}

static inline double AtanForm(double x) noexcept { return AtanTable[AtanIndex(x)]; }

}  // namespace noise

#endif
