// Two vectors of a lane type side by side, as one lane type of twice the
// lanes: each operation applied to the first half, then to the second. A
// loop over pairs keeps two independent chains of a long sequence in the
// same stretch of instructions, where one vector at a time leaves the
// processor waiting on one chain's latency (docs/performance.md,
// "Measurement notes"). Lane i of the pair is lane i of the first half for
// i below V's lanes, else lane i - V's lanes of the second.
//
//   Domain: any doubles in any lane.
//   Result: each lane's bits those of V's operation on that lane.
//   Proof: tests/SparseCurveTest.cpp (the power step's array form over a
//     pair of Double2) and tests/fastpath/ (the baseline kernel set, whose
//     lane type is a pair of Double2 on x86-64 and in WebAssembly's SIMD
//     build, scripts/ci-web.sh).
//
// The kernels' operations on a pair are in kernels/LaneOps.h, with one
// specialisation: in WebAssembly's SIMD build a pair of Double2 keeps its
// four 32-bit indices in one register (IntPair<Double2>).
//
// In the unit's instruction-set namespace, like Double2.h.
#ifndef KRAKLE_NOISE_LANEPAIR_H
#define KRAKLE_NOISE_LANEPAIR_H

#include <cstdint>

#include "noise/math/Double2.h"

namespace noise {
inline namespace KRAKLE_ISA {

template <class V>
struct LanePair {
    V a, b;
};
template <class M>
struct MaskPair {
    M a, b;
};

// The lanes of a mask type, for MaskBits of a pair.
template <class M>
struct MaskLanes;
template <>
struct MaskLanes<Mask2> {
    static constexpr int kLanes = 2;
};
#if defined(__AVX2__)
template <>
struct MaskLanes<Mask4> {
    static constexpr int kLanes = 4;
};
#endif

template <class V>
inline LanePair<V> operator+(LanePair<V> x, LanePair<V> y) noexcept {
    return {x.a + y.a, x.b + y.b};
}
template <class V>
inline LanePair<V> operator-(LanePair<V> x, LanePair<V> y) noexcept {
    return {x.a - y.a, x.b - y.b};
}
template <class V>
inline LanePair<V> operator*(LanePair<V> x, LanePair<V> y) noexcept {
    return {x.a * y.a, x.b * y.b};
}
template <class V>
inline LanePair<V> AndBits(LanePair<V> x, uint64_t mask) noexcept {
    return {AndBits(x.a, mask), AndBits(x.b, mask)};
}
template <class V>
inline LanePair<V> AddBits(LanePair<V> x, LanePair<V> y) noexcept {
    return {AddBits(x.a, y.a), AddBits(x.b, y.b)};
}
template <int kShift, class V>
inline LanePair<V> ShiftBitsLeft(LanePair<V> x) noexcept {
    return {ShiftBitsLeft<kShift>(x.a), ShiftBitsLeft<kShift>(x.b)};
}

template <class V>
inline auto operator==(LanePair<V> x, LanePair<V> y) noexcept {
    return MaskPair<decltype(x.a == y.a)>{x.a == y.a, x.b == y.b};
}
template <class V>
inline auto operator<(LanePair<V> x, LanePair<V> y) noexcept {
    return MaskPair<decltype(x.a < y.a)>{x.a < y.a, x.b < y.b};
}
template <class V>
inline auto operator>=(LanePair<V> x, LanePair<V> y) noexcept {
    return MaskPair<decltype(x.a >= y.a)>{x.a >= y.a, x.b >= y.b};
}
template <class M>
inline MaskPair<M> operator&(MaskPair<M> x, MaskPair<M> y) noexcept {
    return {x.a & y.a, x.b & y.b};
}
template <class M>
inline MaskPair<M> operator|(MaskPair<M> x, MaskPair<M> y) noexcept {
    return {x.a | y.a, x.b | y.b};
}
// Lane i's bit in bit i.
template <class M>
inline int MaskBits(MaskPair<M> m) noexcept {
    return MaskBits(m.a) | (MaskBits(m.b) << MaskLanes<M>::kLanes);
}
template <class V, class M>
inline LanePair<V> Select(MaskPair<M> m, LanePair<V> x, LanePair<V> y) noexcept {
    return {Select(m.a, x.a, y.a), Select(m.b, x.b, y.b)};
}

}  // namespace KRAKLE_ISA
}  // namespace noise

#endif
