// Branch-light forms of FastTan and FastAtan for the noise routine's inner
// loops, equal to them bit for bit: BranchlessTan, BranchlessAtan and the
// group forms for every argument (NaN, -0 and infinities included), the angle
// forms for the arguments they state. The sign and the region are chosen by
// comparisons that feed selects and small constant tables instead of jumps:
// the sign of the second tangent's argument is random, so a jump on it
// mispredicts half the time. Same operations as the lookups: one subtraction
// (of 0 in the first region, which changes no bit), one division, one
// truncation, one table read.
#ifndef KRAKLE_NOISE_BRANCHLESSLOOKUPS_H
#define KRAKLE_NOISE_BRANCHLESSLOOKUPS_H

#include <cmath>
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

// |x|. Not std::fabs (nor std::copysign below): on 32-bit x86 mingw-w64's
// header makes fabs an x87 instruction in inline assembly and copysign integer
// operations on the halves of the double, both round trips through memory on
// every sample that also keep the group loops from vectorising. std::abs is
// the compiler's own.
inline double Magnitude(double x) noexcept { return std::abs(x); }

inline uint32_t BitsOf(float x) noexcept {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline float FloatOf(uint32_t bits) noexcept {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// FastTan(x), bit for bit.
inline double BranchlessTan(double x) noexcept {
    // Negative x gives the negated entry of -x; -0 and NaN are not negative
    // and give entry 0 (+0) unnegated.
    const double magnitude = Magnitude(x);
    const int region = (magnitude >= lookup::kTanBound1) + (magnitude >= lookup::kTanBound2);
    const double q = (magnitude - kTanRegions.base[region]) / kTanRegions.step[region];
    int32_t index = kTanRegions.offset[region] + CappedQuotient(q, 4096.0);
    index = index < kTanSaturatedIndex ? index : kTanSaturatedIndex;
    const double entry = TanTable[index];
    return x < 0.0 ? -entry : entry;
}

// FastTan(x) in two parts, bit for bit, for x finite, not zero and below 2 in
// magnitude: the second tangent's argument while the angle scale is a number
// other than 0. Every entry these can read (0 to 2880) is +0 or positive, so
// the result takes x's sign as it is. The index comes apart from the table
// read so that loops can compute indices for many arguments first.
inline int32_t TanIndexOfAngle(double x) noexcept {
    const double magnitude = Magnitude(x);
    const int region = (magnitude >= lookup::kTanBound1) + (magnitude >= lookup::kTanBound2);
    const double q = (magnitude - kTanRegions.base[region]) / kTanRegions.step[region];
    const int32_t index = kTanRegions.offset[region] + static_cast<int32_t>(q);  // q below 2^17 for |x| < 2
    return index < kTanSaturatedIndex ? index : kTanSaturatedIndex;
}

// The sample h * FastTan(x) as the nearest float, for x as above and the
// index TanIndexOfAngle gives for it. The entry is +0 or positive, and
// rounding is symmetric, so the sign of x goes onto the float's sign bit: an
// integer XOR, where a select on the random sign would become a jump.
inline float SampleOfAngle(double h, int32_t index, double x) noexcept {
    const uint32_t sign = static_cast<uint32_t>(x < 0.0) << 31;
    return FloatOf(BitsOf(static_cast<float>(h * TanTable[index])) ^ sign);
}

// TanIndexOfAngle for kLookupGroup arguments at once, the region chosen by
// selects instead of a table read: a loop of fixed count without branches,
// which compilers vectorise (two divisions per instruction with SSE2).
constexpr int32_t kLookupGroup = 16;

inline void TanIndexGroup(const double* x, int32_t* index) noexcept {
    using namespace lookup;
    for (int32_t j = 0; j < kLookupGroup; ++j) {
        const double magnitude = Magnitude(x[j]);
        const bool second = magnitude >= kTanBound1, third = magnitude >= kTanBound2;
        const double base = third ? kTanBound2 : (second ? kTanBound1 : 0.0);
        const double step = third ? kTanStep3 : (second ? kTanStep2 : kTanStep1);
        const int32_t offset = third ? kTanOffset3 : (second ? kTanOffset2 : 0);
        const int32_t i = offset + static_cast<int32_t>((magnitude - base) / step);
        index[j] = i < kTanSaturatedIndex ? i : kTanSaturatedIndex;
    }
}

// FastAtan's index for kLookupGroup arguments of any value at once, in the
// same branch-free style: NaN and negative arguments give a quotient that is
// NaN or negative, which becomes 0.
inline void AtanIndexGroup(const double* x, int32_t* index) noexcept {
    using namespace lookup;
    for (int32_t j = 0; j < kLookupGroup; ++j) {
        const bool second = x[j] >= kAtanBound1, third = x[j] >= kAtanBound2, beyond = x[j] >= kAtanBound3;
        const double base = third ? kAtanBound2 : (second ? kAtanBound1 : 0.0);
        const double step = third ? kAtanStep3 : (second ? kAtanStep2 : kAtanStep1);
        const int32_t offset = third ? kAtanOffset3 : (second ? kAtanOffset2 : 0);
        double q = (x[j] - base) / step;
        q = q > 0.0 ? q : 0.0;
        q = q < 4096.0 ? q : 4096.0;
        const int32_t i = offset + static_cast<int32_t>(q);
        index[j] = beyond ? kAtanLastIndex : i;
    }
}

// FastTan for kLookupGroup arguments of any value at once: indices in the
// branch-free style, then the table reads with the sign rule.
inline void TanGroup(const double* x, double* result) noexcept {
    using namespace lookup;
    int32_t index[kLookupGroup];
    for (int32_t j = 0; j < kLookupGroup; ++j) {
        const double magnitude = Magnitude(x[j]);  // NaN stays NaN: region 1, quotient 0
        const bool second = magnitude >= kTanBound1, third = magnitude >= kTanBound2;
        const double base = third ? kTanBound2 : (second ? kTanBound1 : 0.0);
        const double step = third ? kTanStep3 : (second ? kTanStep2 : kTanStep1);
        const int32_t offset = third ? kTanOffset3 : (second ? kTanOffset2 : 0);
        double q = (magnitude - base) / step;
        q = q > 0.0 ? q : 0.0;
        q = q < 4096.0 ? q : 4096.0;
        const int32_t i = offset + static_cast<int32_t>(q);
        index[j] = i < kTanSaturatedIndex ? i : kTanSaturatedIndex;
    }
    for (int32_t j = 0; j < kLookupGroup; ++j) {
        const double entry = TanTable[index[j]];
        result[j] = x[j] < 0.0 ? -entry : entry;  // -0 and NaN are not negative
    }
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
