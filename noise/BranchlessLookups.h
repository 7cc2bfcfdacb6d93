// Branch-light forms of FastTan and FastAtan for the noise routine's inner
// loop, equal to them bit for bit for every argument (NaN, -0 and infinities
// included). The sign and the region are chosen by comparisons that feed
// selects and small constant tables instead of jumps: the sign of the second
// tangent's argument is random, so a jump on it mispredicts half the time.
// Same operations as the lookups: one subtraction (of 0 in the first region,
// which changes no bit), one division, one truncation, one table read.
#ifndef KRAKLE_NOISE_BRANCHLESSLOOKUPS_H
#define KRAKLE_NOISE_BRANCHLESSLOOKUPS_H

#include <cstdint>
#include <cstring>

#include "LookupTables.h"

namespace noise {

// Per region of each lookup: where its cells start, their width, and the table
// index of its first cell.
struct LookupRegions {
    double base[4];
    double step[4];
    int32_t offset[4];
};

constexpr LookupRegions kTanRegions = {
    {0.0, lookup::kTanBound1, lookup::kTanBound2, lookup::kTanBound2},
    {lookup::kTanStep1, lookup::kTanStep2, lookup::kTanStep3, lookup::kTanStep3},
    {0, lookup::kTanOffset2, lookup::kTanOffset3, lookup::kTanOffset3}};

// The fourth region (12706205 and above, infinity included) is the last
// entry whatever the quotient: its quotient is capped at 0 below.
constexpr LookupRegions kAtanRegions = {
    {0.0, lookup::kAtanBound1, lookup::kAtanBound2, lookup::kAtanBound3},
    {lookup::kAtanStep1, lookup::kAtanStep2, lookup::kAtanStep3, lookup::kAtanStep3},
    {0, lookup::kAtanOffset2, lookup::kAtanOffset3, lookup::kAtanLastIndex}};

// The entry FastTan saturates at: TanTableLast - 1 once the table is built.
constexpr int32_t kTanSaturatedIndex = kTanTableSize - 2;

// q >= 0 or NaN: the truncated quotient capped at cap, 0 for NaN. The double
// is capped before converting, so an infinite quotient saturates too.
inline int32_t CappedQuotient(double q, double cap) noexcept {
    q = q > 0.0 ? q : 0.0;  // NaN to 0; a quotient here is never negative
    q = q < cap ? q : cap;
    return static_cast<int32_t>(q);
}

inline uint64_t BitsOf(double x) noexcept {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline double DoubleOf(uint64_t bits) noexcept {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// FastTan(x), bit for bit.
inline double BranchlessTan(double x) noexcept {
    // Negative x gives the negated entry of -x; -0 and NaN are not negative
    // and give entry 0 (+0) unnegated.
    const uint64_t sign = static_cast<uint64_t>(x < 0.0) << 63;
    const double magnitude = DoubleOf(BitsOf(x) & ~(uint64_t{1} << 63));
    const int region = (magnitude >= lookup::kTanBound1) + (magnitude >= lookup::kTanBound2);
    const double q = (magnitude - kTanRegions.base[region]) / kTanRegions.step[region];
    int32_t index = kTanRegions.offset[region] + CappedQuotient(q, 4096.0);
    index = index < kTanSaturatedIndex ? index : kTanSaturatedIndex;
    return DoubleOf(BitsOf(TanTable[index]) ^ sign);
}

// FastTan(x), bit for bit, for x finite, not zero and below 2 in magnitude:
// the second tangent's argument while the angle scale is a number other
// than 0. Leaner: the sign is x's sign bit, and a magnitude, being neither
// negative nor NaN, compares as its bit pattern.
inline double BranchlessTanOfAngle(double x) noexcept {
    constexpr uint64_t kSignBit = uint64_t{1} << 63;
    const uint64_t bits = BitsOf(x);
    const uint64_t magnitude = bits & ~kSignBit;
    const int region = (magnitude >= BitsOf(lookup::kTanBound1)) + (magnitude >= BitsOf(lookup::kTanBound2));
    const double q = (DoubleOf(magnitude) - kTanRegions.base[region]) / kTanRegions.step[region];
    int32_t index = kTanRegions.offset[region] + static_cast<int32_t>(q);  // q below 2^17 for |x| < 2
    index = index < kTanSaturatedIndex ? index : kTanSaturatedIndex;
    return DoubleOf(BitsOf(TanTable[index]) ^ (bits & kSignBit));
}

// FastAtan(x), bit for bit.
inline double BranchlessAtan(double x) noexcept {
    // Negative x and NaN fall in the first region with a quotient that is
    // negative or NaN, which caps to 0: entry 0.
    const int region = (x >= lookup::kAtanBound1) + (x >= lookup::kAtanBound2) + (x >= lookup::kAtanBound3);
    const double q = (x - kAtanRegions.base[region]) / kAtanRegions.step[region];
    const double cap = region == 3 ? 0.0 : 4096.0;
    return AtanTable[kAtanRegions.offset[region] + CappedQuotient(q, cap)];
}

}  // namespace noise

#endif
