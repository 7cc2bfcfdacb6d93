// The lane types' operations that the kernels' stages need beyond the
// arithmetic of Double2.h: division, minimum and maximum, lane masks
// negated, sign flips, truncation to 32-bit integer lanes and back, table
// reads by index, and the loads and stores of floats and of indices. Every
// stage of NoiseStages.h is written once over a lane type V: Double2 (SSE2,
// WebAssembly SIMD through its SSE2 header and its own instructions, or a
// plain pair), Double4 (AVX2), in the AVX-512 unit Double8, and a pair of
// any of them as one type of twice the lanes (LanePair, math/LanePair.h).
// Each operation is the IEEE operation of each lane, so every lane type
// gives the same bits.
//   Domain: any doubles in any lane (Truncate: the lanes an index is taken
//     from lie within int32_t; others give some value, never a trap).
//   Result: each lane's bits those of the same scalar operation.
//   Proof: tests/fastpath/ (every kernel set forced, each of a lane type,
//     against the plain routine and the model; the plain pair on the wasm
//     preset, scripts/ci-web.sh).
//
// Like Double2.h, everything lives in the unit's instruction-set namespace
// (KRAKLE_ISA), so no two units' copies meet at link time.
#ifndef KRAKLE_NOISE_LANEOPS_H
#define KRAKLE_NOISE_LANEOPS_H

#include <cstdint>

#include "noise/math/Double2.h"
#include "noise/math/LanePair.h"
#include "noise/math/NoiseBits.h"

namespace noise {
inline namespace KRAKLE_ISA {

template <class V>
struct LaneTraits;

// ---- two lanes ------------------------------------------------------------

template <>
struct LaneTraits<Double2> {
    static constexpr int32_t kLanes = 2;
};

#if defined(KRAKLE_DOUBLE2_SSE2)

inline Double2 operator/(Double2 x, Double2 y) noexcept { return {_mm_div_pd(x.v, y.v)}; }
// x where x > y, else y (y where either is NaN), as the instruction.
#if defined(KRAKLE_DOUBLE2_WASM)
// pmax(a, b) is a < b ? b : a, so pmax(y, x) is the instruction's choice.
inline Double2 Max(Double2 x, Double2 y) noexcept {
    return {static_cast<__m128d>(wasm_f64x2_pmax(static_cast<v128_t>(y.v), static_cast<v128_t>(x.v)))};
}
inline Double2 Min(Double2 x, Double2 y) noexcept {
    return {static_cast<__m128d>(wasm_f64x2_pmin(static_cast<v128_t>(y.v), static_cast<v128_t>(x.v)))};
}
#else
inline Double2 Max(Double2 x, Double2 y) noexcept { return {_mm_max_pd(x.v, y.v)}; }
inline Double2 Min(Double2 x, Double2 y) noexcept { return {_mm_min_pd(x.v, y.v)}; }
#endif
// The negated comparisons, true where either is NaN.
inline Mask2 NotLess(Double2 x, Double2 y) noexcept { return {_mm_cmpnlt_pd(x.v, y.v)}; }
inline Mask2 NotAtLeast(Double2 x, Double2 y) noexcept { return {_mm_cmpnge_pd(x.v, y.v)}; }
// +0 in the lanes of m, x elsewhere.
inline Double2 ZeroWhere(Mask2 m, Double2 x) noexcept { return {_mm_andnot_pd(m.v, x.v)}; }
// x in the lanes of m, +0 elsewhere.
inline Double2 KeepWhere(Mask2 m, Double2 x) noexcept { return {_mm_and_pd(m.v, x.v)}; }
// x with its sign bit flipped in the lanes of m.
inline Double2 FlipSignWhere(Mask2 m, Double2 x) noexcept {
    return {_mm_xor_pd(x.v, _mm_and_pd(m.v, _mm_set1_pd(-0.0)))};
}
inline Int2 Truncate(Double2 x) noexcept { return Truncate2(x); }
inline Double2 ToDoubles(Int2 i) noexcept { return {_mm_cvtepi32_pd(i.v)}; }
inline Int2 SplatInts(Double2, int32_t value) noexcept { return {_mm_set1_epi32(value)}; }
inline void StoreInts(int32_t* p, Int2 i) noexcept { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), i.v); }
// y in the lanes of m, x elsewhere.
inline Int2 SelectInts(Mask2 m, Int2 y, Int2 x) noexcept {
    const __m128i lanes = _mm_shuffle_epi32(_mm_castpd_si128(m.v), _MM_SHUFFLE(3, 1, 2, 0));
    return {_mm_or_si128(_mm_and_si128(lanes, y.v), _mm_andnot_si128(lanes, x.v))};
}
// table[index[0]], table[index[1]].
inline Double2 Gather(Double2, const double* table, const int32_t* index) noexcept {
    return {_mm_loadh_pd(_mm_load_sd(table + index[0]), table + index[1])};
}
inline Double2 LoadFloats(Double2, const float* p) noexcept {
    return {_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))))};
}
#if defined(KRAKLE_DOUBLE2_WASM)
inline void StoreFloats(float* p, Double2 x) noexcept {
    v128_t floats = wasm_f32x4_demote_f64x2_zero(static_cast<v128_t>(x.v));
    KRAKLE_WASM_WHOLE_VECTOR(floats);
    wasm_v128_store64_lane(p, floats, 0);
}
#else
inline void StoreFloats(float* p, Double2 x) noexcept {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(x.v)));
}
#endif

#else

inline Double2 operator/(Double2 x, Double2 y) noexcept { return {{x.lane[0] / y.lane[0], x.lane[1] / y.lane[1]}}; }
inline Double2 Max(Double2 x, Double2 y) noexcept {
    return {{x.lane[0] > y.lane[0] ? x.lane[0] : y.lane[0], x.lane[1] > y.lane[1] ? x.lane[1] : y.lane[1]}};
}
inline Double2 Min(Double2 x, Double2 y) noexcept {
    return {{x.lane[0] < y.lane[0] ? x.lane[0] : y.lane[0], x.lane[1] < y.lane[1] ? x.lane[1] : y.lane[1]}};
}
inline Mask2 NotLess(Double2 x, Double2 y) noexcept { return {{!(x.lane[0] < y.lane[0]), !(x.lane[1] < y.lane[1])}}; }
inline Mask2 NotAtLeast(Double2 x, Double2 y) noexcept {
    return {{!(x.lane[0] >= y.lane[0]), !(x.lane[1] >= y.lane[1])}};
}
inline Double2 ZeroWhere(Mask2 m, Double2 x) noexcept {
    return {{m.lane[0] ? 0.0 : x.lane[0], m.lane[1] ? 0.0 : x.lane[1]}};
}
inline Double2 KeepWhere(Mask2 m, Double2 x) noexcept {
    return {{m.lane[0] ? x.lane[0] : 0.0, m.lane[1] ? x.lane[1] : 0.0}};
}
inline Double2 FlipSignWhere(Mask2 m, Double2 x) noexcept {
    return {{DoubleOf(BitsOf(x.lane[0]) ^ (m.lane[0] ? kDoubleSignBit : 0u)),
             DoubleOf(BitsOf(x.lane[1]) ^ (m.lane[1] ? kDoubleSignBit : 0u))}};
}
inline Int2 Truncate(Double2 x) noexcept { return Truncate2(x); }
inline Double2 ToDoubles(Int2 i) noexcept {
    return {{static_cast<double>(i.lane[0]), static_cast<double>(i.lane[1])}};
}
inline Int2 SplatInts(Double2, int32_t value) noexcept { return {{value, value}}; }
inline void StoreInts(int32_t* p, Int2 i) noexcept {
    p[0] = i.lane[0];
    p[1] = i.lane[1];
}
inline Int2 SelectInts(Mask2 m, Int2 y, Int2 x) noexcept {
    return {{m.lane[0] ? y.lane[0] : x.lane[0], m.lane[1] ? y.lane[1] : x.lane[1]}};
}
inline Double2 Gather(Double2, const double* table, const int32_t* index) noexcept {
    return {{table[index[0]], table[index[1]]}};
}
inline Double2 LoadFloats(Double2, const float* p) noexcept {
    return {{static_cast<double>(p[0]), static_cast<double>(p[1])}};
}
inline void StoreFloats(float* p, Double2 x) noexcept {
    p[0] = static_cast<float>(x.lane[0]);
    p[1] = static_cast<float>(x.lane[1]);
}

#endif

inline Int2 MinInts(Int2 x, int32_t cap) noexcept { return Min2(x, cap); }

// The random source's draws (bits 16 to 30) of the states
// state * multiplier[i] + increment[i], one per lane.
inline Int2 DrawsOf(Double2, uint32_t state, const uint32_t* multiplier, const uint32_t* increment) noexcept {
#if defined(KRAKLE_DOUBLE2_WASM)
    // Both lanes' states in one multiplication and one addition.
    const v128_t m = wasm_v128_load64_zero(multiplier), a = wasm_v128_load64_zero(increment);
    const v128_t s = wasm_i32x4_add(wasm_i32x4_mul(wasm_i32x4_splat(static_cast<int32_t>(state)), m), a);
    return {static_cast<__m128i>(wasm_v128_and(wasm_u32x4_shr(s, 16), wasm_i32x4_splat(0x7FFF)))};
#else
    const auto draw = [&](int32_t i) {
        return static_cast<int32_t>(((state * multiplier[i] + increment[i]) >> 16) & 0x7FFFu);
    };
#if defined(KRAKLE_DOUBLE2_SSE2)
    // Two registers joined, not two stores read back as one (which waits for both).
    return {_mm_unpacklo_epi32(_mm_cvtsi32_si128(draw(0)), _mm_cvtsi32_si128(draw(1)))};
#else
    return {{draw(0), draw(1)}};
#endif
#endif
}

// ---- four lanes (AVX2 units) ----------------------------------------------

#if defined(__AVX2__)

template <>
struct LaneTraits<Double4> {
    static constexpr int32_t kLanes = 4;
};

struct Int4 {
    __m128i v;
};

inline Double4 operator/(Double4 x, Double4 y) noexcept { return {_mm256_div_pd(x.v, y.v)}; }
inline Double4 Max(Double4 x, Double4 y) noexcept { return {_mm256_max_pd(x.v, y.v)}; }
inline Double4 Min(Double4 x, Double4 y) noexcept { return {_mm256_min_pd(x.v, y.v)}; }
inline Mask4 NotLess(Double4 x, Double4 y) noexcept { return {_mm256_cmp_pd(x.v, y.v, _CMP_NLT_UQ)}; }
inline Mask4 NotAtLeast(Double4 x, Double4 y) noexcept { return {_mm256_cmp_pd(x.v, y.v, _CMP_NGE_UQ)}; }
inline Double4 ZeroWhere(Mask4 m, Double4 x) noexcept { return {_mm256_andnot_pd(m.v, x.v)}; }
inline Double4 KeepWhere(Mask4 m, Double4 x) noexcept { return {_mm256_and_pd(m.v, x.v)}; }
inline Double4 FlipSignWhere(Mask4 m, Double4 x) noexcept {
    return {_mm256_xor_pd(x.v, _mm256_and_pd(m.v, _mm256_set1_pd(-0.0)))};
}
inline Int4 operator+(Int4 x, Int4 y) noexcept { return {_mm_add_epi32(x.v, y.v)}; }
inline Int4 MinInts(Int4 x, int32_t cap) noexcept { return {_mm_min_epi32(x.v, _mm_set1_epi32(cap))}; }
inline Int4 Truncate(Double4 x) noexcept { return {_mm256_cvttpd_epi32(x.v)}; }
inline Double4 ToDoubles(Int4 i) noexcept { return {_mm256_cvtepi32_pd(i.v)}; }
inline Int4 SplatInts(Double4, int32_t value) noexcept { return {_mm_set1_epi32(value)}; }
inline void StoreInts(int32_t* p, Int4 i) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), i.v); }
inline Int4 SelectInts(Mask4 m, Int4 y, Int4 x) noexcept {
    // The 64-bit lane masks narrowed to 32 bits: the low half of each.
    const __m256i low_halves = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i halves = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(m.v), low_halves);
    return {_mm_blendv_epi8(x.v, y.v, _mm256_castsi256_si128(halves))};
}
// Four loads rather than a gather, which was slower (see
// docs/performance.md, "Measurement notes").
inline Double4 Gather(Double4, const double* table, const int32_t* index) noexcept {
    const __m128d low = _mm_loadh_pd(_mm_load_sd(table + index[0]), table + index[1]);
    const __m128d high = _mm_loadh_pd(_mm_load_sd(table + index[2]), table + index[3]);
    return {_mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1)};
}
inline Int4 DrawsOf(Double4, uint32_t state, const uint32_t* multiplier, const uint32_t* increment) noexcept {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(multiplier));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(increment));
    const __m128i s = _mm_add_epi32(_mm_mullo_epi32(_mm_set1_epi32(static_cast<int>(state)), m), a);
    return {_mm_and_si128(_mm_srli_epi32(s, 16), _mm_set1_epi32(0x7FFF))};
}
inline Double4 LoadFloats(Double4, const float* p) noexcept { return {_mm256_cvtps_pd(_mm_loadu_ps(p))}; }
inline void StoreFloats(float* p, Double4 x) noexcept { _mm_storeu_ps(p, _mm256_cvtpd_ps(x.v)); }

#endif

// ---- eight lanes (AVX-512 units) ------------------------------------------
// AVX-512F only, with AVX2's integer operations on the eight 32-bit indices.

#if defined(__AVX512F__)

struct Double8 {
    __m512d v;
};
struct Mask8 {
    __mmask8 k;
};
struct Int8 {
    __m256i v;
};

template <>
struct LaneTraits<Double8> {
    static constexpr int32_t kLanes = 8;
};

inline Double8 operator+(Double8 x, Double8 y) noexcept { return {_mm512_add_pd(x.v, y.v)}; }
inline Double8 operator-(Double8 x, Double8 y) noexcept { return {_mm512_sub_pd(x.v, y.v)}; }
inline Double8 operator*(Double8 x, Double8 y) noexcept { return {_mm512_mul_pd(x.v, y.v)}; }
inline Double8 operator/(Double8 x, Double8 y) noexcept { return {_mm512_div_pd(x.v, y.v)}; }
inline Double8 Max(Double8 x, Double8 y) noexcept { return {_mm512_max_pd(x.v, y.v)}; }
inline Double8 Min(Double8 x, Double8 y) noexcept { return {_mm512_min_pd(x.v, y.v)}; }
inline Double8 AndBits(Double8 x, uint64_t mask) noexcept {
    return {_mm512_castsi512_pd(
        _mm512_and_si512(_mm512_castpd_si512(x.v), _mm512_set1_epi64(static_cast<long long>(mask))))};
}
inline Mask8 operator==(Double8 x, Double8 y) noexcept { return {_mm512_cmp_pd_mask(x.v, y.v, _CMP_EQ_OQ)}; }
inline Mask8 operator<(Double8 x, Double8 y) noexcept { return {_mm512_cmp_pd_mask(x.v, y.v, _CMP_LT_OS)}; }
inline Mask8 operator>=(Double8 x, Double8 y) noexcept { return {_mm512_cmp_pd_mask(x.v, y.v, _CMP_GE_OS)}; }
inline Mask8 operator&(Mask8 x, Mask8 y) noexcept { return {static_cast<__mmask8>(x.k & y.k)}; }
inline Mask8 operator|(Mask8 x, Mask8 y) noexcept { return {static_cast<__mmask8>(x.k | y.k)}; }
inline Mask8 NotLess(Double8 x, Double8 y) noexcept { return {_mm512_cmp_pd_mask(x.v, y.v, _CMP_NLT_UQ)}; }
inline Mask8 NotAtLeast(Double8 x, Double8 y) noexcept { return {_mm512_cmp_pd_mask(x.v, y.v, _CMP_NGE_UQ)}; }
inline int MaskBits(Mask8 m) noexcept { return static_cast<int>(m.k); }
inline Double8 Select(Mask8 m, Double8 x, Double8 y) noexcept { return {_mm512_mask_blend_pd(m.k, y.v, x.v)}; }
inline Double8 ZeroWhere(Mask8 m, Double8 x) noexcept {
    return {_mm512_maskz_mov_pd(static_cast<__mmask8>(~m.k), x.v)};
}
inline Double8 KeepWhere(Mask8 m, Double8 x) noexcept { return {_mm512_maskz_mov_pd(m.k, x.v)}; }
inline Double8 FlipSignWhere(Mask8 m, Double8 x) noexcept {
    const __m512i bits = _mm512_castpd_si512(x.v);
    const __m512i sign = _mm512_set1_epi64(static_cast<long long>(kDoubleSignBit));
    return {_mm512_castsi512_pd(_mm512_mask_xor_epi64(bits, m.k, bits, sign))};
}
inline Int8 operator+(Int8 x, Int8 y) noexcept { return {_mm256_add_epi32(x.v, y.v)}; }
inline Int8 MinInts(Int8 x, int32_t cap) noexcept { return {_mm256_min_epi32(x.v, _mm256_set1_epi32(cap))}; }
inline Int8 Truncate(Double8 x) noexcept { return {_mm512_cvttpd_epi32(x.v)}; }
inline Double8 ToDoubles(Int8 i) noexcept { return {_mm512_cvtepi32_pd(i.v)}; }
inline Int8 SplatInts(Double8, int32_t value) noexcept { return {_mm256_set1_epi32(value)}; }
inline void StoreInts(int32_t* p, Int8 i) noexcept { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), i.v); }
inline Int8 SelectInts(Mask8 m, Int8 y, Int8 x) noexcept {
    // The mask as whole 32-bit lanes: the 64-bit lanes of all ones narrowed.
    const __m256i lanes = _mm512_cvtepi64_epi32(_mm512_maskz_mov_epi64(m.k, _mm512_set1_epi64(-1)));
    return {_mm256_blendv_epi8(x.v, y.v, lanes)};
}
inline Double8 Gather(Double8, const double* table, const int32_t* index) noexcept {
    const __m128d a = _mm_loadh_pd(_mm_load_sd(table + index[0]), table + index[1]);
    const __m128d b = _mm_loadh_pd(_mm_load_sd(table + index[2]), table + index[3]);
    const __m128d c = _mm_loadh_pd(_mm_load_sd(table + index[4]), table + index[5]);
    const __m128d d = _mm_loadh_pd(_mm_load_sd(table + index[6]), table + index[7]);
    const __m256d low = _mm256_insertf128_pd(_mm256_castpd128_pd256(a), b, 1);
    const __m256d high = _mm256_insertf128_pd(_mm256_castpd128_pd256(c), d, 1);
    return {_mm512_insertf64x4(_mm512_castpd256_pd512(low), high, 1)};
}
inline Double8 LoadFloats(Double8, const float* p) noexcept { return {_mm512_cvtps_pd(_mm256_loadu_ps(p))}; }
inline void StoreFloats(float* p, Double8 x) noexcept { _mm256_storeu_ps(p, _mm512_cvtpd_ps(x.v)); }
inline Int8 DrawsOf(Double8, uint32_t state, const uint32_t* multiplier, const uint32_t* increment) noexcept {
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(multiplier));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(increment));
    const __m256i s = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(state)), m), a);
    return {_mm256_and_si256(_mm256_srli_epi32(s, 16), _mm256_set1_epi32(0x7FFF))};
}

#endif

// ---- every lane type --------------------------------------------------------

template <class V>
constexpr int32_t kLanesOf = LaneTraits<V>::kLanes;

// Broadcast and LoadLanes by lane type.
template <class V>
struct LaneLoads;
template <>
struct LaneLoads<Double2> {
    static Double2 Broadcast(double x) noexcept { return Splat2(x); }
    static Double2 Load(const double* p) noexcept { return Load2(p); }
};
#if defined(__AVX2__)
template <>
struct LaneLoads<Double4> {
    static Double4 Broadcast(double x) noexcept { return Splat4(x); }
    static Double4 Load(const double* p) noexcept { return Load4(p); }
};
inline void StoreLanes(double* p, Double4 x) noexcept { Store4(p, x); }
#endif
#if defined(__AVX512F__)
template <>
struct LaneLoads<Double8> {
    static Double8 Broadcast(double x) noexcept { return {_mm512_set1_pd(x)}; }
    static Double8 Load(const double* p) noexcept { return {_mm512_loadu_pd(p)}; }
};
inline void StoreLanes(double* p, Double8 x) noexcept { _mm512_storeu_pd(p, x.v); }
#endif
inline void StoreLanes(double* p, Double2 x) noexcept { Store2(p, x); }

template <class V>
inline V Broadcast(double x) noexcept {
    return LaneLoads<V>::Broadcast(x);
}
template <class V>
inline V LoadLanes(const double* p) noexcept {
    return LaneLoads<V>::Load(p);
}


// ---- a pair of a lane type (LanePair.h) -----------------------------------
// Each operation on the first half, then on the second; the second half's
// lanes follow the first's in memory.

template <class V>
struct LaneTraits<LanePair<V>> {
    static constexpr int32_t kLanes = 2 * LaneTraits<V>::kLanes;
};
template <class V>
struct LaneLoads<LanePair<V>> {
    static LanePair<V> Broadcast(double x) noexcept { return {LaneLoads<V>::Broadcast(x), LaneLoads<V>::Broadcast(x)}; }
    static LanePair<V> Load(const double* p) noexcept {
        return {LaneLoads<V>::Load(p), LaneLoads<V>::Load(p + kLanesOf<V>)};
    }
};
template <class V>
inline void StoreLanes(double* p, LanePair<V> x) noexcept {
    StoreLanes(p, x.a);
    StoreLanes(p + kLanesOf<V>, x.b);
}

// The 32-bit integer lanes of a pair: its halves' own, except where one
// register holds them all (below).
template <class V>
struct IntPair {
    decltype(Truncate(V{})) a, b;
};
#if defined(KRAKLE_DOUBLE2_WASM)
// WebAssembly SIMD: a pair of Double2's four indices in one register, lane i
// in lane i, so that their arithmetic, selects, stores and the draws take
// one instruction each.
template <>
struct IntPair<Double2> {
    v128_t v;
};
#endif

template <class V>
inline LanePair<V> operator/(LanePair<V> x, LanePair<V> y) noexcept {
    return {x.a / y.a, x.b / y.b};
}
template <class V>
inline LanePair<V> Max(LanePair<V> x, LanePair<V> y) noexcept {
    return {Max(x.a, y.a), Max(x.b, y.b)};
}
template <class V>
inline LanePair<V> Min(LanePair<V> x, LanePair<V> y) noexcept {
    return {Min(x.a, y.a), Min(x.b, y.b)};
}
template <class V>
inline auto NotLess(LanePair<V> x, LanePair<V> y) noexcept {
    return MaskPair<decltype(NotLess(x.a, y.a))>{NotLess(x.a, y.a), NotLess(x.b, y.b)};
}
template <class V>
inline auto NotAtLeast(LanePair<V> x, LanePair<V> y) noexcept {
    return MaskPair<decltype(NotAtLeast(x.a, y.a))>{NotAtLeast(x.a, y.a), NotAtLeast(x.b, y.b)};
}
template <class M, class V>
inline LanePair<V> ZeroWhere(MaskPair<M> m, LanePair<V> x) noexcept {
    return {ZeroWhere(m.a, x.a), ZeroWhere(m.b, x.b)};
}
template <class M, class V>
inline LanePair<V> KeepWhere(MaskPair<M> m, LanePair<V> x) noexcept {
    return {KeepWhere(m.a, x.a), KeepWhere(m.b, x.b)};
}
template <class M, class V>
inline LanePair<V> FlipSignWhere(MaskPair<M> m, LanePair<V> x) noexcept {
    return {FlipSignWhere(m.a, x.a), FlipSignWhere(m.b, x.b)};
}
template <class V>
inline IntPair<V> Truncate(LanePair<V> x) noexcept {
    return {Truncate(x.a), Truncate(x.b)};
}
template <class V>
inline LanePair<V> ToDoubles(IntPair<V> i) noexcept {
    return {ToDoubles(i.a), ToDoubles(i.b)};
}
template <class V>
inline IntPair<V> SplatInts(LanePair<V> x, int32_t value) noexcept {
    return {SplatInts(x.a, value), SplatInts(x.b, value)};
}
template <class V>
inline void StoreInts(int32_t* p, IntPair<V> i) noexcept {
    StoreInts(p, i.a);
    StoreInts(p + kLanesOf<V>, i.b);
}
template <class V>
inline IntPair<V> operator+(IntPair<V> x, IntPair<V> y) noexcept {
    return {x.a + y.a, x.b + y.b};
}
template <class V>
inline IntPair<V> MinInts(IntPair<V> x, int32_t cap) noexcept {
    return {MinInts(x.a, cap), MinInts(x.b, cap)};
}
template <class M, class V>
inline IntPair<V> SelectInts(MaskPair<M> m, IntPair<V> y, IntPair<V> x) noexcept {
    return {SelectInts(m.a, y.a, x.a), SelectInts(m.b, y.b, x.b)};
}
template <class V>
inline LanePair<V> Gather(LanePair<V> x, const double* table, const int32_t* index) noexcept {
    return {Gather(x.a, table, index), Gather(x.b, table, index + kLanesOf<V>)};
}
template <class V>
inline LanePair<V> LoadFloats(LanePair<V> x, const float* p) noexcept {
    return {LoadFloats(x.a, p), LoadFloats(x.b, p + kLanesOf<V>)};
}
template <class V>
inline void StoreFloats(float* p, LanePair<V> x) noexcept {
    StoreFloats(p, x.a);
    StoreFloats(p + kLanesOf<V>, x.b);
}
template <class V>
inline IntPair<V> DrawsOf(LanePair<V>, uint32_t state, const uint32_t* multiplier, const uint32_t* increment) noexcept {
    return {DrawsOf(V{}, state, multiplier, increment),
            DrawsOf(V{}, state, multiplier + kLanesOf<V>, increment + kLanesOf<V>)};
}

// ---- a pair of Double2 in WebAssembly SIMD --------------------------------
// The operations on the pair's integer lanes (one register, IntPair<Double2>
// above), and the float loads and stores of all four lanes at once; these
// overloads are taken over the templates above. Every other operation is
// the template's, Double2's on both halves.

#if defined(KRAKLE_DOUBLE2_WASM)

// The halves' truncations side by side (each holds its two in its low half).
inline IntPair<Double2> Truncate(LanePair<Double2> x) noexcept {
    return {wasm_i32x4_shuffle(static_cast<v128_t>(Truncate2(x.a).v), static_cast<v128_t>(Truncate2(x.b).v), 0, 1,
                               4, 5)};
}
inline LanePair<Double2> ToDoubles(IntPair<Double2> i) noexcept {
    return {{static_cast<__m128d>(wasm_f64x2_convert_low_i32x4(i.v))},
            {static_cast<__m128d>(wasm_f64x2_convert_low_i32x4(wasm_i32x4_shuffle(i.v, i.v, 2, 3, 2, 3)))}};
}
inline IntPair<Double2> operator+(IntPair<Double2> x, IntPair<Double2> y) noexcept {
    return {wasm_i32x4_add(x.v, y.v)};
}
inline IntPair<Double2> MinInts(IntPair<Double2> x, int32_t cap) noexcept {
    return {wasm_i32x4_min(x.v, wasm_i32x4_splat(cap))};
}
inline IntPair<Double2> SplatInts(LanePair<Double2>, int32_t value) noexcept { return {wasm_i32x4_splat(value)}; }
inline void StoreInts(int32_t* p, IntPair<Double2> i) noexcept { wasm_v128_store(p, i.v); }
// y in the lanes of m, x elsewhere: the 64-bit lane masks narrowed to 32 bits.
inline IntPair<Double2> SelectInts(MaskPair<Mask2> m, IntPair<Double2> y, IntPair<Double2> x) noexcept {
    const v128_t lanes = wasm_i32x4_shuffle(static_cast<v128_t>(m.a.v), static_cast<v128_t>(m.b.v), 0, 2, 4, 6);
    return {wasm_v128_bitselect(y.v, x.v, lanes)};
}
inline LanePair<Double2> LoadFloats(LanePair<Double2>, const float* p) noexcept {
    const v128_t floats = wasm_v128_load(p);
    return {{static_cast<__m128d>(wasm_f64x2_promote_low_f32x4(floats))},
            {static_cast<__m128d>(wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(floats, floats, 2, 3, 2, 3)))}};
}
inline void StoreFloats(float* p, LanePair<Double2> x) noexcept {
    v128_t a = wasm_f32x4_demote_f64x2_zero(static_cast<v128_t>(x.a.v));
    v128_t b = wasm_f32x4_demote_f64x2_zero(static_cast<v128_t>(x.b.v));
    KRAKLE_WASM_WHOLE_VECTOR(a);
    KRAKLE_WASM_WHOLE_VECTOR(b);
    wasm_v128_store(p, wasm_i32x4_shuffle(a, b, 0, 1, 4, 5));
}
inline IntPair<Double2> DrawsOf(LanePair<Double2>, uint32_t state, const uint32_t* multiplier,
                                const uint32_t* increment) noexcept {
    const v128_t m = wasm_v128_load(multiplier), a = wasm_v128_load(increment);
    const v128_t s = wasm_i32x4_add(wasm_i32x4_mul(wasm_i32x4_splat(static_cast<int32_t>(state)), m), a);
    return {wasm_v128_and(wasm_u32x4_shr(s, 16), wasm_i32x4_splat(0x7FFF))};
}

#endif

// The magnitude of each lane: its sign bit cleared, NaN payloads kept.
template <class V>
inline V MagnitudeOf(V x) noexcept {
    return AndBits(x, ~kDoubleSignBit);
}

}  // namespace KRAKLE_ISA
}  // namespace noise

#endif
