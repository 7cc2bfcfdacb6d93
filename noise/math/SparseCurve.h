// f = 1 - 2^(-s) for the noise arithmetic, s = Sparse * 10: exactly the bits
// of 1.0 - pow(2.0, -s) with the library flavour's power function, since the
// output follows that function's last bits: the platform's own for the
// modular host's module, glibc's x86-64 one (computed without calling it)
// for every other format.
//
// The platform's pow is not correctly rounded everywhere, so the fast path
// does not try to be: it computes 2^(-s) to about 2^-66 relative (a table of
// 2^(j/256) and its derivative in double-double and a short polynomial),
// rounds the value minus and plus a margin of kMargin ulp to doubles, and
// forms f from both. pow returns a neighbour of its argument's true power
// within half an ulp plus less than the margin, minus the fast value's own
// error (both measured on every float Sparse value by
// scripts/prove-power.sh), so where both ends give the same f, that is pow's
// f; where they differ, the flavour's UndecidedSparseCurve decides. The call of pow is what a value
// close to a rounding boundary costs; away from 0 < s < 1 that is rare.
//
// Header only: the array form is also built into translation units for other
// instruction sets (see KRAKLE_ISA in Double2.h); there it reaches pow
// through BaselineSparseCurve.
#ifndef KRAKLE_NOISE_SPARSECURVE_H
#define KRAKLE_NOISE_SPARSECURVE_H

#include <cmath>
#include <cstdint>

#include "noise/math/Double2.h"
#include "noise/math/LanePair.h"
#include "noise/tables/Exp2Table.h"
#include "noise/platform/X87Precision.h"

namespace noise {

// f where the fast path leaves the decision: the library flavour's own, out
// of line (tables/PlatformPower.cpp: the platform's pow, for the modular
// host's module; tables/CheckedInPower.cpp: glibc's bits without a pow, for
// every other format).
//   Domain: every double s.
//   Result: 1.0 - pow(2.0, -s) with the flavour's pow, bit for bit.
//   Proof: scripts/prove-power.sh (tests/prove/ProvePower.cpp for the
//     platform's, noise/tables/generators/PowerExceptions.cpp for glibc's).
double UndecidedSparseCurve(double s) noexcept;

inline namespace KRAKLE_ISA {
namespace detail {

// Margin around the fast value, in ulp of 2^(-s): above the widest distance of
// pow's result past half an ulp over every float Sparse value (2^-6.7 ulp on
// glibc x86-64 in both of its pow variants, 2^-6.7 in musl's, which
// emscripten's WebAssembly links, 2^-11.4 on glibc i386, 2^-12.8 on mingw-w64
// at 53-bit x87 precision: the table in docs/performance.md, "The power
// function, bit for bit") plus the fast value's own error, with room to
// spare: at least twice their sum. So the margin follows the C library's pow,
// not the pointer size (wasm32 has 32-bit pointers and musl's pow). A smaller
// margin leaves fewer values to pow (on x86-64 2^-5 half as many as 2^-4).
// Another platform's pow needs its own run of scripts/prove-power.sh.
#if defined(__EMSCRIPTEN__)
constexpr double kMargin = 0x1p-5;
#else
constexpr double kMargin = sizeof(void*) == 8 ? 0x1p-5 : 0x1p-8;
#endif

// The fast path covers -1000 < s < 64: 2^(-s) and both ends stay normal
// doubles. From s = 64 on, any faithful pow is below 2^-54 and f rounds to
// 1.0; below, and for NaN, pow decides.
constexpr double kFastLowest = -1000.0;
constexpr double kCurveOne = 64.0;

constexpr double kRoundToInteger = 0x1.8p52;  // x + this - this: x rounded to an integer
// (ln 2)^k / k! for k = 2 to 5: the Taylor terms of 2^r = e^(r ln 2).
constexpr double kExp2Taylor2 = 0x1.ebfbdff82c58fp-3;
constexpr double kExp2Taylor3 = 0x1.c6b08d704a0c0p-5;
constexpr double kExp2Taylor4 = 0x1.3b2ab6fba4e77p-7;
constexpr double kExp2Taylor5 = 0x1.5d87fe78a6731p-10;
constexpr uint64_t kExponentBits = 0x7FF0000000000000u;
constexpr uint64_t kSignAndExponentBits = 0xFFF0000000000000u;

template <class V>
struct Tag {};
inline double SplatAs(Tag<double>, double x) noexcept { return x; }
inline Double2 SplatAs(Tag<Double2>, double x) noexcept { return Splat2(x); }
#if defined(__AVX2__)
inline Double4 SplatAs(Tag<Double4>, double x) noexcept { return Splat4(x); }
#endif
template <class V>
inline V Splat(double x) noexcept {
    return SplatAs(Tag<V>{}, x);
}

// The table entries 2^(j/256) and 2^(j/256) ln 2, each as hi + lo, for the j
// held in the low bits of n's pattern.
struct Exp2Row {
    static const double* At(uint32_t bits) noexcept { return &kExp2Table[4 * (bits & 255u)]; }
};
inline void Exp2Entry(double n, double& th, double& tl, double& dh, double& dl) noexcept {
    const double* entry = Exp2Row::At(LowBits(n));
    th = entry[0];
    tl = entry[1];
    dh = entry[2];
    dl = entry[3];
}
inline void Exp2Entry(Double2 n, Double2& th, Double2& tl, Double2& dh, Double2& dl) noexcept {
    const double* e0 = Exp2Row::At(LowBits0(n));
    const double* e1 = Exp2Row::At(LowBits1(n));
    LoadPairs2(e0, e1, th, tl);
    LoadPairs2(e0 + 2, e1 + 2, dh, dl);
}
#if defined(__AVX2__)
inline void Exp2Entry(Double4 n, Double4& th, Double4& tl, Double4& dh, Double4& dl) noexcept {
    uint32_t j[4];
    LowBits4(n, j);
    const double* e0 = Exp2Row::At(j[0]);
    const double* e1 = Exp2Row::At(j[1]);
    const double* e2 = Exp2Row::At(j[2]);
    const double* e3 = Exp2Row::At(j[3]);
    LoadPairs4(e0, e1, e2, e3, th, tl);
    LoadPairs4(e0 + 2, e1 + 2, e2 + 2, e3 + 2, dh, dl);
}
#endif
template <class V>
inline void Exp2Entry(LanePair<V> n, LanePair<V>& th, LanePair<V>& tl, LanePair<V>& dh, LanePair<V>& dl) noexcept {
    Exp2Entry(n.a, th.a, tl.a, dh.a, dl.a);
    Exp2Entry(n.b, th.b, tl.b, dh.b, dl.b);
}
// 2^(-s) as (sum + rest) * 2^k; scale holds k in the exponent field of its
// pattern, to be added to a double's pattern. The same operations for one
// double and for two, so both give the same bits.
//   Domain: -1000 < s < 64 (2^(-s) and both ends of the margin stay normal
//     doubles).
//   Result: sum + rest in [0.99, 2), to about 2^-66 relative for s ten times
//     a float (at most 2^-13.61 ulp of 2^(-s) over all of them) and 2^-62
//     for any other s, both far inside the margin.
//   Proof: scripts/prove-power.sh (tests/prove/PowerCheck.h, FastError)
//     measures the error against a far more exact double-double evaluation
//     for every float Sparse pattern; for other s the bound is the rounding
//     of the first-order head argued below, and tests/SparseCurveTest.cpp,
//     SparseCurve.GivesThePlatformsBitsForAnyDouble, checks the f it gives.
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

    // 2^r = 1 + r ln 2 + r^2 q: q holds the Taylor terms of e^(r ln 2) from
    // the second to the fifth (the first left out is below 2^-66).
    const V q = Splat<V>(kExp2Taylor2) +
                r * (Splat<V>(kExp2Taylor3) + r * (Splat<V>(kExp2Taylor4) + r * Splat<V>(kExp2Taylor5)));
    const V r2 = r * r;

    // t 2^r = t + (t ln 2) r + t r^2 q with t = 2^(j/256) = th + tl and
    // t ln 2 = dh + dl from the table (tl r^2 q, below 2^-70, left out). The first-order head m = dh r is exact
    // where r has at most 27 significant bits, as for every s that is ten
    // times a float (dh has 26); for any other s it is rounded, by less than
    // 2^-62 (|m| < 2^-8.5), still far inside the margin. t + m is kept as the
    // exact sum + sum_err, the small terms go into rest.
    V th;
    V tl;
    V dh;
    V dl;
    Exp2Entry(n_bits, th, tl, dh, dl);
    const V m = dh * r;
    const V sum = th + m;
    const V sum_err = m - (sum - th);
    const V rest = sum_err + (tl + (dl * r + th * (r2 * q)));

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

// f without calling pow, where that is sure to be pow's f.
//   Domain: every double s.
//   Result: true with f = 1.0 - pow(2.0, -s) to the bit, or false (f
//     unspecified) where pow has to decide: s not above -1000, NaN, or the
//     two ends of the margin round to different f.
//   Proof: scripts/prove-power.sh (tests/prove/ProvePower.cpp) for all 2^32
//     float Sparse patterns on every target, CTest's power_sampled every
//     4096th and the specials; tests/SparseCurveTest.cpp,
//     SparseCurve.GivesThePlatformsBitsForAnyDouble, for other doubles.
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

// pow at 53-bit x87 precision whatever the caller's: on 32-bit Windows its
// last bits follow the precision control.
inline double PlatformSparseCurve(double s) noexcept {
    const X87DoublePrecision double_precision;
    return 1.0 - std::pow(2.0, -s);
}

}  // namespace detail

// The bits of 1.0 - pow(2.0, -s) with the flavour's pow: the platform's
// std::pow at 53-bit x87 precision on 32-bit Windows, or glibc's bits.
//   Domain: every double s (NaN payloads, infinities, subnormals), any x87
//     precision of the caller.
//   Result: 1.0 - std::pow(2.0, -s), bit for bit.
//   Proof: as FastSparseCurve; the caller's x87 precision:
//     tests/X87PrecisionTest.cpp (win32),
//     X87DoublePrecision.TheSparseCurveGivesACallerAt64BitsThePowerFunctionsDoubleResults; the
//     call reaching pow and not exp2: tests/SparseCurveTest.cpp,
//     SparseCurve.CallsThePlatformsPowNotExp2.
inline double SparseCurve(double s) noexcept {
    double f;
    return detail::FastSparseCurve(s, f) ? f : UndecidedSparseCurve(s);
}

namespace detail {

// The pair of lane vectors (LanePair.h) as the array form's lane type.
template <class V>
inline LanePair<V> SplatAs(Tag<LanePair<V>>, double x) noexcept { return {Splat<V>(x), Splat<V>(x)}; }

inline Double2 LoadAs(Tag<Double2>, const double* p) noexcept { return Load2(p); }
inline void StoreAs(double* p, Double2 x) noexcept { Store2(p, x); }
constexpr int LanesOf(Tag<Double2>) noexcept { return 2; }
#if defined(__AVX2__)
inline Double4 LoadAs(Tag<Double4>, const double* p) noexcept { return Load4(p); }
inline void StoreAs(double* p, Double4 x) noexcept { Store4(p, x); }
constexpr int LanesOf(Tag<Double4>) noexcept { return 4; }
#endif
template <class V>
constexpr int LanesOf(Tag<LanePair<V>>) noexcept { return 2 * LanesOf(Tag<V>{}); }
template <class V>
inline LanePair<V> LoadAs(Tag<LanePair<V>>, const double* p) noexcept {
    return {LoadAs(Tag<V>{}, p), LoadAs(Tag<V>{}, p + LanesOf(Tag<V>{}))};
}
template <class V>
inline void StoreAs(double* p, LanePair<V> x) noexcept {
    StoreAs(p, x.a);
    StoreAs(p + LanesOf(Tag<V>{}), x.b);
}

// f[j] for n values, one vector V at a time; where pow has to decide, it is
// called through platform_curve, so that a unit built for another
// instruction set calls the baseline's pow. The tail is computed from a copy
// padded with zeros. s and f may be the same array.
template <class V>
inline void SparseCurveArrayOf(const double* s, double* f, int32_t n, double (*platform_curve)(double)) noexcept {
    constexpr int kLanes = LanesOf(Tag<V>{});
    constexpr int kAllLanes = (1 << kLanes) - 1;
    for (int32_t j = 0; j < n; j += kLanes) {
        const int32_t count = n - j < kLanes ? n - j : kLanes;
        double padded[kLanes];
        const double* in = s + j;
        if (count < kLanes) {
            for (int i = 0; i < kLanes; ++i) padded[i] = i < count ? in[i] : 0.0;
            in = padded;
        }
        const V sv = LoadAs(Tag<V>{}, in);
        const auto one = sv >= Splat<V>(kCurveOne);
        const auto fast = (Splat<V>(kFastLowest) < sv) & (sv < Splat<V>(kCurveOne));
        V from_low;
        V from_high;
        // Lanes outside the fast range compute from 0 and are replaced.
        SparseCurveEnds(Select(fast, sv, Splat<V>(0.0)), from_low, from_high);
        const int decided = MaskBits(((from_low == from_high) & fast) | one);
        const V fv = Select(one, Splat<V>(1.0), from_low);
        if (count == kLanes && decided == kAllLanes) {
            StoreAs(f + j, fv);
            continue;
        }
        double result[kLanes];
        StoreAs(result, fv);
        for (int i = 0; i < count; ++i) f[j + i] = ((decided >> i) & 1) ? result[i] : platform_curve(in[i]);
    }
}

}  // namespace detail

// The same for n values at once, four at a time (two Double2) with SSE2
// on x86, two elsewhere.
//   Domain: n >= 0 values of s, any doubles; s and f the same array or
//     apart.
//   Result: f[j] = SparseCurve(s[j]) bit for bit; nothing past f[n - 1] is
//     written.
//   Proof: tests/SparseCurveTest.cpp,
//     SparseCurve.ArrayFormGivesTheScalarBitsAtEveryLengthAndInPlace and
//     GivesThePlatformsBitsForAnyDouble (this form and each kernel's);
//     scripts/prove-power.sh for every float Sparse.
inline void SparseCurveArray(const double* s, double* f, int32_t n) noexcept {
#if defined(KRAKLE_DOUBLE2_SSE2) && !defined(KRAKLE_DOUBLE2_WASM)
    detail::SparseCurveArrayOf<LanePair<Double2>>(s, f, n, UndecidedSparseCurve);
#else
    detail::SparseCurveArrayOf<Double2>(s, f, n, UndecidedSparseCurve);
#endif
}

}  // namespace KRAKLE_ISA

// SparseCurve compiled for the baseline instruction set, out of line: what a
// unit built for another one calls where pow has to decide, so that the
// platform's pow is reached as the baseline reaches it. Same contract as
// SparseCurve.
//   Proof: tests/SparseCurveTest.cpp,
//     SparseCurve.GivesThePlatformsBitsForAnyDouble through the AVX2
//     kernel's array form, whose undecided values come here.
double BaselineSparseCurve(double s) noexcept;
}  // namespace noise

#endif
