// f = 1 - 2^(-s) for the noise arithmetic, s = Sparse * 10: exactly the bits
// of 1.0 - pow(2.0, -s) with the platform's own power function, since the
// module's output follows that function's last bits.
//
// The platform's pow is not correctly rounded everywhere, so the fast path
// does not try to be: it computes 2^(-s) to about 2^-70 relative (a table of
// 2^(j/256) in double-double and a short polynomial), rounds the value minus
// and plus a margin of kMargin ulp to doubles, and forms f from both. pow
// returns a neighbour of its argument's true power within half an ulp plus
// less than the margin (measured on every float Sparse value by
// scripts/prove-power.sh), so where both ends give the same f, that is pow's
// f; where they differ, pow itself decides. The call of pow is what a value
// close to a rounding boundary costs; away from 0 < s < 1 that is rare.
//
// Header only: the array form is also built into translation units for other
// instruction sets (see KRAKLE_ISA in Double2.h).
#ifndef KRAKLE_NOISE_SPARSECURVE_H
#define KRAKLE_NOISE_SPARSECURVE_H

#include <cmath>
#include <cstdint>

#include "Double2.h"
#include "Exp2Table.h"

namespace noise {
inline namespace KRAKLE_ISA {
namespace detail {

// Margin around the fast value, in ulp of 2^(-s): above the widest distance of
// pow's result past half an ulp over every float Sparse value (2^-6.7 ulp on
// glibc x86-64 in both of its pow variants, 2^-11.4 on glibc i386, 2^-12.8 on
// mingw-w64 at 53-bit x87 precision), with room to spare. Another platform's
// pow needs its own run of scripts/prove-power.sh.
constexpr double kMargin = sizeof(void*) == 8 ? 0x1p-4 : 0x1p-8;

// The fast path covers -1000 < s < 64: 2^(-s) and both ends stay normal
// doubles. From s = 64 on, any faithful pow is below 2^-54 and f rounds to
// 1.0; below, and for NaN, pow decides.
constexpr double kFastLowest = -1000.0;
constexpr double kCurveOne = 64.0;

constexpr double kRoundToInteger = 0x1.8p52;  // x + this - this: x rounded to an integer
constexpr double kSplitter = 134217729.0;     // 2^27 + 1: splits a double into two 26-bit halves
constexpr double kLn2Hi = 0x1.62e43p-1;       // ln 2 to 21 bits, so products with halves are exact
constexpr double kLn2Lo = -0x1.05c610ca86c39p-29;
constexpr uint64_t kExponentBits = 0x7FF0000000000000u;
constexpr uint64_t kSignAndExponentBits = 0xFFF0000000000000u;

template <class V>
inline V Splat(double x) noexcept;
template <>
inline double Splat<double>(double x) noexcept { return x; }
template <>
inline Double2 Splat<Double2>(double x) noexcept { return Splat2(x); }

// The table entry 2^(j/256) for the j held in the low bits of n's pattern.
inline void Exp2Entry(double n, double& hi, double& lo) noexcept {
    const double* entry = &kExp2Table[2 * (LowBits(n) & 255u)];
    hi = entry[0];
    lo = entry[1];
}
inline void Exp2Entry(Double2 n, Double2& hi, Double2& lo) noexcept {
    LoadPairs2(&kExp2Table[2 * (LowBits0(n) & 255u)], &kExp2Table[2 * (LowBits1(n) & 255u)], hi, lo);
}

// 2^(-s) for -1000 < s < 64 as (sum + rest) * 2^k, sum + rest in [0.99, 2)
// to about 2^-70 relative; scale holds k in the exponent field of its
// pattern, to be added to a double's pattern. The same operations for one
// double and for two, so both give the same bits.
template <class V>
struct Exp2Parts {
    V sum;
    V rest;
    V scale;
};

template <class V>
inline Exp2Parts<V> Exp2Minus(V s) noexcept {
    // -s * 256 = n + 256 r with n an integer, |r| <= 1/512; all exact.
    const V a = s * Splat<V>(-256.0);
    const V n_bits = a + Splat<V>(kRoundToInteger);  // n in the low bits of the pattern
    const V n = n_bits - Splat<V>(kRoundToInteger);
    const V r = (a - n) * Splat<V>(1.0 / 256.0);

    // x = r ln 2 as xh + xl: r's halves times the 21-bit head of ln 2 are exact.
    const V r_split = r * Splat<V>(kSplitter);
    const V r_hi = r_split - (r_split - r);
    const V r_lo = r - r_hi;
    const V x1 = r_hi * Splat<V>(kLn2Hi);
    const V x2 = r_lo * Splat<V>(kLn2Hi) + r * Splat<V>(kLn2Lo);
    const V xh = x1 + x2;
    const V xl = x2 - (xh - x1);

    // 2^r - 1 = e^x - 1 = xh + el: the Taylor terms from x^2 to x^6 (the
    // first left out is below 2^-87) and the cross term of x^2.
    const V poly = Splat<V>(1.0 / 2.0) +
                   xh * (Splat<V>(1.0 / 6.0) +
                         xh * (Splat<V>(1.0 / 24.0) + xh * (Splat<V>(1.0 / 120.0) + xh * Splat<V>(1.0 / 720.0))));
    const V el = xl + (xh * xl + (xh * xh) * poly);

    // 2^(j/256) * (1 + xh + el), with the product of the heads exact.
    V th;
    V tl;
    Exp2Entry(n_bits, th, tl);
    const V th_split = th * Splat<V>(kSplitter);
    const V th_hi = th_split - (th_split - th);
    const V th_lo = th - th_hi;
    const V xh_split = xh * Splat<V>(kSplitter);
    const V xh_hi = xh_split - (xh_split - xh);
    const V xh_lo = xh - xh_hi;
    const V p = th * xh;
    const V p_err = ((th_hi * xh_hi - p) + th_hi * xh_lo + th_lo * xh_hi) + th_lo * xh_lo;
    const V sum = th + p;
    const V sum_err = p - (sum - th);
    const V rest = sum_err + (p_err + (tl + (th * el + tl * xh)));

    // (n - j) / 256 = k into the exponent field: n's pattern shifted, j's bits cut off.
    const V scale = AndBits(ShiftBitsLeft<44>(n_bits), kSignAndExponentBits);
    return {sum, rest, scale};
}

// f from 2^(-s) rounded at the lower and at the upper end of the margin.
template <class V>
inline void SparseCurveEnds(V s, V& f_from_low, V& f_from_high) noexcept {
    const Exp2Parts<V> y = Exp2Minus(s);
    const V margin = AndBits(y.sum, kExponentBits) * Splat<V>(kMargin * 0x1p-52);
    const V low = AddBits(y.sum + (y.rest - margin), y.scale);
    const V high = AddBits(y.sum + (y.rest + margin), y.scale);
    f_from_low = Splat<V>(1.0) - low;
    f_from_high = Splat<V>(1.0) - high;
}

// f without calling pow, where that is sure to be pow's f: true with f set,
// or false where pow has to decide.
inline bool FastSparseCurve(double s, double& f) noexcept {
    if (!(s > kFastLowest)) return false;
    if (s >= kCurveOne) {
        f = 1.0;
        return true;
    }
    double from_low;
    double from_high;
    SparseCurveEnds(s, from_low, from_high);
    f = from_low;
    return from_low == from_high;
}

inline double PlatformSparseCurve(double s) noexcept { return 1.0 - std::pow(2.0, -s); }

}  // namespace detail

// The bits of 1.0 - std::pow(2.0, -s), for every double s.
inline double SparseCurve(double s) noexcept {
    double f;
    return detail::FastSparseCurve(s, f) ? f : detail::PlatformSparseCurve(s);
}

// The same for n values at once: f[j] = SparseCurve(s[j]), two at a time.
// s and f may be the same array.
inline void SparseCurveArray(const double* s, double* f, int32_t n) noexcept {
    int32_t j = 0;
    for (; j + 2 <= n; j += 2) {
        const Double2 s2 = Load2(s + j);
        const Mask2 one = s2 >= Splat2(detail::kCurveOne);
        const Mask2 fast = (Splat2(detail::kFastLowest) < s2) & (s2 < Splat2(detail::kCurveOne));
        Double2 from_low;
        Double2 from_high;
        // Lanes outside the fast range compute from 0 and are replaced.
        detail::SparseCurveEnds(Select(fast, s2, Splat2(0.0)), from_low, from_high);
        const int decided = MaskBits(((from_low == from_high) & fast) | one);
        const Double2 f2 = Select(one, Splat2(1.0), from_low);
        const double s0 = Lane0(s2);
        const double s1 = Lane1(s2);
        Store2(f + j, f2);
        if (decided != 3) {
            if (!(decided & 1)) f[j] = detail::PlatformSparseCurve(s0);
            if (!(decided & 2)) f[j + 1] = detail::PlatformSparseCurve(s1);
        }
    }
    if (j < n) f[j] = SparseCurve(s[j]);
}

}  // namespace KRAKLE_ISA
}  // namespace noise

#endif
