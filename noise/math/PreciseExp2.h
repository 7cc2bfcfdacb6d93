// 2^(-s) far more exactly than the fast path's Exp2Minus: the argument's
// product with ln 2 in double-double and a longer polynomial, for deciding
// the rounding of 2^(-s) where the fast path's margin leaves it open (the
// checked-in power step) and for measuring pow's and the fast value's error
// (the power proof). Plain double operations only, no fused multiply-add, so
// the same bits on every IEEE platform that rounds doubles to 53 bits.
#ifndef KRAKLE_NOISE_MATH_PRECISEEXP2_H
#define KRAKLE_NOISE_MATH_PRECISEEXP2_H

#include "noise/math/SparseCurve.h"

namespace noise {
inline namespace KRAKLE_ISA {
namespace detail {

// 2^(-s) as (sum + rest) * 2^k, scale holding k as Exp2Minus's does.
//   Domain: -1000 < s < 64.
//   Result: sum + rest to about 2^-78 relative (the first Taylor term left
//     out), so its rounding to a double is the nearest double wherever
//     2^(-s) lies farther than about 2^-25 ulp from a rounding boundary.
//   Proof: scripts/prove-power.sh (tests/prove/PowerCheck.h, DistancePastHalf
//     and FastError measure against it; krakle_power_exceptions --check
//     holds the checked-in power step built on it to glibc's pow for every
//     float Sparse pattern).
inline Exp2Parts<double> PreciseExp2Minus(double s) noexcept {
    constexpr double kRoundToInteger = 0x1.8p52;
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1: splits a double into two 26-bit halves
    constexpr double kLn2Hi = 0x1.62e43p-1;    // ln 2 to 21 bits, so products with halves are exact
    constexpr double kLn2Lo = -0x1.05c610ca86c39p-29;
    const double a = s * -256.0;
    const double n_bits = a + kRoundToInteger;
    const double n = n_bits - kRoundToInteger;
    const double r = (a - n) * (1.0 / 256.0);
    const double r_split = r * kSplitter;
    const double r_hi = r_split - (r_split - r);
    const double r_lo = r - r_hi;
    const double x1 = r_hi * kLn2Hi;
    const double x2 = r_lo * kLn2Hi + r * kLn2Lo;
    const double xh = x1 + x2;
    const double xl = x2 - (xh - x1);
    const double poly = 1.0 / 2.0 + xh * (1.0 / 6.0 + xh * (1.0 / 24.0 + xh * (1.0 / 120.0 + xh * (1.0 / 720.0))));
    const double el = xl + (xh * xl + (xh * xh) * poly);
    const double* entry = &kExp2Table[4 * (LowBits(n_bits) & 255u)];
    const double th = entry[0];
    const double tl = entry[1];
    const double th_split = th * kSplitter;
    const double th_hi = th_split - (th_split - th);
    const double th_lo = th - th_hi;
    const double xh_split = xh * kSplitter;
    const double xh_hi = xh_split - (xh_split - xh);
    const double xh_lo = xh - xh_hi;
    const double p = th * xh;
    const double p_err = ((th_hi * xh_hi - p) + th_hi * xh_lo + th_lo * xh_hi) + th_lo * xh_lo;
    const double sum = th + p;
    const double sum_err = p - (sum - th);
    const double rest = sum_err + (p_err + (tl + (th * el + tl * xh)));
    const double scale = AndBits(ShiftBitsLeft<44>(n_bits), kSignAndExponentBits);
    return {sum, rest, scale};
}

}  // namespace detail
}  // namespace KRAKLE_ISA
}  // namespace noise

#endif
