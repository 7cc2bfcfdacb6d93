// Two doubles side by side, for the array forms of the noise arithmetic: one
// SSE2 register where the compiler targets SSE2 (WebAssembly's SIMD build
// among them, through emscripten's SSE2 header), a plain pair elsewhere. A
// unit compiled for AVX2 also gets Double4, four doubles in one register.
// Every operation is the IEEE double operation of each lane, so a
// computation written once for double, Double2 and Double4 gives the same
// bits in each. The bit operations work on the 64-bit patterns
// (NoiseBits.h), with the same overloads for a single double.
//
// These are the kernels' lane types with the others built on them: a pair
// of either as one type of twice the lanes (LanePair.h), the AVX-512 unit's
// Double8, and the operations the kernels' stages need beyond this
// arithmetic (kernels/LaneOps.h). With the AVX2 and WebAssembly held-input
// tests in kernels/NoiseStages.h, these headers are the only places that
// name vector intrinsics.
//
//   Domain: any doubles in any lane.
//   Result: each lane's bits are those of the same scalar operation (IEEE
//     double, rounding to nearest, no contraction), in the SSE2 form, the
//     plain pair and Double4 alike.
//   Proof: tests/SparseCurveTest.cpp,
//     SparseCurve.ArrayFormGivesTheScalarBitsAtEveryLengthAndInPlace and
//     GivesThePlatformsBitsForAnyDouble: the array forms (Double2 and a pair
//     of them in the header's, Double4 in the AVX2 kernel's) against the
//     scalar form. The plain pair is what the wasm preset builds (no SSE2
//     there), a pair of SSE2 Double2 what the wasm-simd preset's kernels
//     take (tests/fastpath/, every stage against the plain routine), both
//     run by scripts/ci-web.sh.
//
// A translation unit built for another instruction set defines KRAKLE_ISA to
// a name of its own before including this header (or any header that does):
// the inline functions here and in the headers built on them then live in
// that namespace, so the linker never merges its copies with the baseline's.
#ifndef KRAKLE_NOISE_DOUBLE2_H
#define KRAKLE_NOISE_DOUBLE2_H

#include <cstdint>
#include <cstring>

#include "noise/math/NoiseBits.h"
#include "noise/platform/IsaPlatform.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define KRAKLE_DOUBLE2_SSE2 1
#include <emmintrin.h>
#endif
// WebAssembly's SIMD build takes SSE2 through emscripten's header. Where that
// header spells an operation out (a conversion lane by lane with library
// calls, a minimum as a comparison and a select, the draws' states lane by
// lane) or the compiler would (a conversion whose upper lanes go unread,
// KRAKLE_WASM_WHOLE_VECTOR in platform/IsaPlatform.h), the operation takes
// WebAssembly's own instruction here and in kernels/LaneOps.h.
#if defined(KRAKLE_DOUBLE2_SSE2) && defined(__wasm_simd128__)
#define KRAKLE_DOUBLE2_WASM 1
#include <wasm_simd128.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#ifndef KRAKLE_ISA
#define KRAKLE_ISA isa_baseline
#endif

namespace noise {
inline namespace KRAKLE_ISA {

// ---- one double -----------------------------------------------------------

inline double AndBits(double x, uint64_t mask) noexcept { return DoubleOf(BitsOf(x) & mask); }

// The pattern of x plus the pattern of y, as 64-bit integers modulo 2^64.
inline double AddBits(double x, double y) noexcept { return DoubleOf(BitsOf(x) + BitsOf(y)); }

template <int kShift>
inline double ShiftBitsLeft(double x) noexcept {
    return DoubleOf(BitsOf(x) << kShift);
}

// The low 32 bits of the pattern.
inline uint32_t LowBits(double x) noexcept { return static_cast<uint32_t>(BitsOf(x)); }

// ---- two doubles ----------------------------------------------------------

#if defined(KRAKLE_DOUBLE2_SSE2)

struct Double2 {
    __m128d v;
};

inline Double2 Load2(const double* p) noexcept { return {_mm_loadu_pd(p)}; }
inline void Store2(double* p, Double2 x) noexcept { _mm_storeu_pd(p, x.v); }
inline Double2 Splat2(double x) noexcept { return {_mm_set1_pd(x)}; }
inline double Lane0(Double2 x) noexcept { return _mm_cvtsd_f64(x.v); }
inline double Lane1(Double2 x) noexcept { return _mm_cvtsd_f64(_mm_unpackhi_pd(x.v, x.v)); }

inline Double2 operator+(Double2 x, Double2 y) noexcept { return {_mm_add_pd(x.v, y.v)}; }
inline Double2 operator-(Double2 x, Double2 y) noexcept { return {_mm_sub_pd(x.v, y.v)}; }
inline Double2 operator*(Double2 x, Double2 y) noexcept { return {_mm_mul_pd(x.v, y.v)}; }

inline Double2 AndBits(Double2 x, uint64_t mask) noexcept {
    const int hi = static_cast<int>(static_cast<uint32_t>(mask >> 32));
    const int lo = static_cast<int>(static_cast<uint32_t>(mask));
    return {_mm_and_pd(x.v, _mm_castsi128_pd(_mm_set_epi32(hi, lo, hi, lo)))};
}

inline Double2 AddBits(Double2 x, Double2 y) noexcept {
    return {_mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(x.v), _mm_castpd_si128(y.v)))};
}

template <int kShift>
inline Double2 ShiftBitsLeft(Double2 x) noexcept {
    return {_mm_castsi128_pd(_mm_slli_epi64(_mm_castpd_si128(x.v), kShift))};
}

inline uint32_t LowBits0(Double2 x) noexcept {
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_castpd_si128(x.v)));
}
inline uint32_t LowBits1(Double2 x) noexcept {
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(_mm_castpd_si128(x.v), 2)));
}

// Two pairs at p0 and p1 regrouped: first = (p0[0], p1[0]), second = (p0[1], p1[1]).
inline void LoadPairs2(const double* p0, const double* p1, Double2& first, Double2& second) noexcept {
    const __m128d a = _mm_loadu_pd(p0);
    const __m128d b = _mm_loadu_pd(p1);
    first.v = _mm_unpacklo_pd(a, b);
    second.v = _mm_unpackhi_pd(a, b);
}

// Comparisons give a lane mask; MaskBits puts lane 0's in bit 0, lane 1's in bit 1.
struct Mask2 {
    __m128d v;
};
inline Mask2 operator==(Double2 x, Double2 y) noexcept { return {_mm_cmpeq_pd(x.v, y.v)}; }
inline Mask2 operator<(Double2 x, Double2 y) noexcept { return {_mm_cmplt_pd(x.v, y.v)}; }
inline Mask2 operator>=(Double2 x, Double2 y) noexcept { return {_mm_cmpge_pd(x.v, y.v)}; }
inline Mask2 operator&(Mask2 x, Mask2 y) noexcept { return {_mm_and_pd(x.v, y.v)}; }
inline Mask2 operator|(Mask2 x, Mask2 y) noexcept { return {_mm_or_pd(x.v, y.v)}; }
inline int MaskBits(Mask2 m) noexcept { return _mm_movemask_pd(m.v); }
// Lanes of x where m is set, of y elsewhere.
inline Double2 Select(Mask2 m, Double2 x, Double2 y) noexcept {
    return {_mm_or_pd(_mm_and_pd(m.v, x.v), _mm_andnot_pd(m.v, y.v))};
}

inline Double2 Make2(double lane0, double lane1) noexcept { return {_mm_set_pd(lane1, lane0)}; }

// Two 32-bit integers, for the lookups' indices.
struct Int2 {
    __m128i v;
};
// Each lane truncated toward zero (the lane in the range of int32_t; a lane
// outside it gives 0x80000000 on x86, a saturated value or 0 for NaN in
// WebAssembly, and its callers replace such a lane's index).
#if defined(KRAKLE_DOUBLE2_WASM)
inline Int2 Truncate2(Double2 x) noexcept {
    v128_t lanes = wasm_i32x4_trunc_sat_f64x2_zero(static_cast<v128_t>(x.v));
    KRAKLE_WASM_WHOLE_VECTOR(lanes);
    return {static_cast<__m128i>(lanes)};
}
#else
inline Int2 Truncate2(Double2 x) noexcept { return {_mm_cvttpd_epi32(x.v)}; }
#endif
inline Int2 operator+(Int2 x, Int2 y) noexcept { return {_mm_add_epi32(x.v, y.v)}; }
// Each lane's minimum with cap.
#if defined(KRAKLE_DOUBLE2_WASM)
inline Int2 Min2(Int2 x, int32_t cap) noexcept {
    return {static_cast<__m128i>(wasm_i32x4_min(static_cast<v128_t>(x.v), wasm_i32x4_splat(cap)))};
}
#else
inline Int2 Min2(Int2 x, int32_t cap) noexcept {
    const __m128i c = _mm_set1_epi32(cap), over = _mm_cmpgt_epi32(x.v, c);
    return {_mm_or_si128(_mm_and_si128(over, c), _mm_andnot_si128(over, x.v))};
}
#endif

#else

struct Double2 {
    double lane[2];
};

inline Double2 Load2(const double* p) noexcept { return {{p[0], p[1]}}; }
inline void Store2(double* p, Double2 x) noexcept {
    p[0] = x.lane[0];
    p[1] = x.lane[1];
}
inline Double2 Splat2(double x) noexcept { return {{x, x}}; }
inline double Lane0(Double2 x) noexcept { return x.lane[0]; }
inline double Lane1(Double2 x) noexcept { return x.lane[1]; }

inline Double2 operator+(Double2 x, Double2 y) noexcept { return {{x.lane[0] + y.lane[0], x.lane[1] + y.lane[1]}}; }
inline Double2 operator-(Double2 x, Double2 y) noexcept { return {{x.lane[0] - y.lane[0], x.lane[1] - y.lane[1]}}; }
inline Double2 operator*(Double2 x, Double2 y) noexcept { return {{x.lane[0] * y.lane[0], x.lane[1] * y.lane[1]}}; }

inline Double2 AndBits(Double2 x, uint64_t mask) noexcept {
    return {{AndBits(x.lane[0], mask), AndBits(x.lane[1], mask)}};
}
inline Double2 AddBits(Double2 x, Double2 y) noexcept {
    return {{AddBits(x.lane[0], y.lane[0]), AddBits(x.lane[1], y.lane[1])}};
}
template <int kShift>
inline Double2 ShiftBitsLeft(Double2 x) noexcept {
    return {{ShiftBitsLeft<kShift>(x.lane[0]), ShiftBitsLeft<kShift>(x.lane[1])}};
}
inline uint32_t LowBits0(Double2 x) noexcept { return LowBits(x.lane[0]); }
inline uint32_t LowBits1(Double2 x) noexcept { return LowBits(x.lane[1]); }

inline void LoadPairs2(const double* p0, const double* p1, Double2& first, Double2& second) noexcept {
    first = {{p0[0], p1[0]}};
    second = {{p0[1], p1[1]}};
}

struct Mask2 {
    bool lane[2];
};
inline Mask2 operator==(Double2 x, Double2 y) noexcept { return {{x.lane[0] == y.lane[0], x.lane[1] == y.lane[1]}}; }
inline Mask2 operator<(Double2 x, Double2 y) noexcept { return {{x.lane[0] < y.lane[0], x.lane[1] < y.lane[1]}}; }
inline Mask2 operator>=(Double2 x, Double2 y) noexcept { return {{x.lane[0] >= y.lane[0], x.lane[1] >= y.lane[1]}}; }
inline Mask2 operator&(Mask2 x, Mask2 y) noexcept { return {{x.lane[0] && y.lane[0], x.lane[1] && y.lane[1]}}; }
inline Mask2 operator|(Mask2 x, Mask2 y) noexcept { return {{x.lane[0] || y.lane[0], x.lane[1] || y.lane[1]}}; }
inline int MaskBits(Mask2 m) noexcept { return (m.lane[0] ? 1 : 0) | (m.lane[1] ? 2 : 0); }
inline Double2 Select(Mask2 m, Double2 x, Double2 y) noexcept {
    return {{m.lane[0] ? x.lane[0] : y.lane[0], m.lane[1] ? x.lane[1] : y.lane[1]}};
}

inline Double2 Make2(double lane0, double lane1) noexcept { return {{lane0, lane1}}; }

struct Int2 {
    int32_t lane[2];
};
// A lane outside int32_t (NaN, infinities) gives 0 rather than a trap or
// undefined behaviour, where the SSE2 instruction gives 0x80000000: the
// callers replace such a lane's index.
inline int32_t TruncateLane(double x) noexcept {
    return x > -2147483649.0 && x < 2147483648.0 ? static_cast<int32_t>(x) : 0;
}
inline Int2 Truncate2(Double2 x) noexcept { return {{TruncateLane(x.lane[0]), TruncateLane(x.lane[1])}}; }
inline Int2 operator+(Int2 x, Int2 y) noexcept { return {{x.lane[0] + y.lane[0], x.lane[1] + y.lane[1]}}; }
inline Int2 Min2(Int2 x, int32_t cap) noexcept {
    return {{x.lane[0] < cap ? x.lane[0] : cap, x.lane[1] < cap ? x.lane[1] : cap}};
}

#endif

// ---- four doubles (AVX2 units only) ----------------------------------------

#if defined(__AVX2__)

struct Double4 {
    __m256d v;
};

inline Double4 Load4(const double* p) noexcept { return {_mm256_loadu_pd(p)}; }
inline void Store4(double* p, Double4 x) noexcept { _mm256_storeu_pd(p, x.v); }
inline Double4 Splat4(double x) noexcept { return {_mm256_set1_pd(x)}; }

inline Double4 operator+(Double4 x, Double4 y) noexcept { return {_mm256_add_pd(x.v, y.v)}; }
inline Double4 operator-(Double4 x, Double4 y) noexcept { return {_mm256_sub_pd(x.v, y.v)}; }
inline Double4 operator*(Double4 x, Double4 y) noexcept { return {_mm256_mul_pd(x.v, y.v)}; }

inline Double4 AndBits(Double4 x, uint64_t mask) noexcept {
    return {_mm256_and_pd(x.v, _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(mask))))};
}
inline Double4 AddBits(Double4 x, Double4 y) noexcept {
    return {_mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(x.v), _mm256_castpd_si256(y.v)))};
}
template <int kShift>
inline Double4 ShiftBitsLeft(Double4 x) noexcept {
    return {_mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(x.v), kShift))};
}

// The low 32 bits of each lane's pattern.
inline void LowBits4(Double4 x, uint32_t (&bits)[4]) noexcept {
    const __m128i low = _mm256_castsi256_si128(_mm256_castpd_si256(x.v));
    const __m128i high = _mm256_extracti128_si256(_mm256_castpd_si256(x.v), 1);
    bits[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(low));
    bits[1] = static_cast<uint32_t>(_mm_extract_epi32(low, 2));
    bits[2] = static_cast<uint32_t>(_mm_cvtsi128_si32(high));
    bits[3] = static_cast<uint32_t>(_mm_extract_epi32(high, 2));
}

// Four pairs regrouped: first = (p0[0], p1[0], p2[0], p3[0]), second the [1]s.
inline void LoadPairs4(const double* p0, const double* p1, const double* p2, const double* p3, Double4& first,
                       Double4& second) noexcept {
    const __m256d a = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p0)), _mm_loadu_pd(p2), 1);
    const __m256d b = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p1)), _mm_loadu_pd(p3), 1);
    first.v = _mm256_unpacklo_pd(a, b);
    second.v = _mm256_unpackhi_pd(a, b);
}

// The comparisons of Double2's, lane by lane; MaskBits puts lane i's in bit i.
struct Mask4 {
    __m256d v;
};
inline Mask4 operator==(Double4 x, Double4 y) noexcept { return {_mm256_cmp_pd(x.v, y.v, _CMP_EQ_OQ)}; }
inline Mask4 operator<(Double4 x, Double4 y) noexcept { return {_mm256_cmp_pd(x.v, y.v, _CMP_LT_OS)}; }
inline Mask4 operator>=(Double4 x, Double4 y) noexcept { return {_mm256_cmp_pd(x.v, y.v, _CMP_GE_OS)}; }
inline Mask4 operator&(Mask4 x, Mask4 y) noexcept { return {_mm256_and_pd(x.v, y.v)}; }
inline Mask4 operator|(Mask4 x, Mask4 y) noexcept { return {_mm256_or_pd(x.v, y.v)}; }
inline int MaskBits(Mask4 m) noexcept { return _mm256_movemask_pd(m.v); }
inline Double4 Select(Mask4 m, Double4 x, Double4 y) noexcept { return {_mm256_blendv_pd(y.v, x.v, m.v)}; }

#endif

}  // namespace KRAKLE_ISA
}  // namespace noise

#endif
