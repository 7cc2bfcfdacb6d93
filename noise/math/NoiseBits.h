// The bit helpers of the noise arithmetic: a value's bit pattern and back,
// and the magnitude by clearing the sign bit.
//
// Internal linkage (static): the AVX2 translation unit includes this header
// too, and an out-of-line copy compiled for AVX2 must never be the one the
// linker keeps for the baseline code.
#ifndef KRAKLE_NOISE_NOISEBITS_H
#define KRAKLE_NOISE_NOISEBITS_H

#include <cstdint>
#include <cstring>

namespace noise {

constexpr uint64_t kDoubleSignBit = uint64_t{1} << 63;

static inline uint32_t BitsOf(float x) noexcept {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

static inline uint64_t BitsOf(double x) noexcept {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

static inline float FloatOf(uint32_t bits) noexcept {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

static inline double DoubleOf(uint64_t bits) noexcept {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// |x| as the sign bit cleared: stands in for std::fabs, which mingw-w64
// makes x87 inline assembly on 32-bit x86 (see docs/performance.md,
// "Nothing but arithmetic").
//   Domain: every double.
//   Result: x with its sign bit cleared, every other bit kept: fabs's value
//     for every x, and NaN payloads (signalling ones too) unchanged.
//   Proof: through the lookups whose regions it chooses,
//     tests/fastpath/LookupFormsTest.cpp,
//     LookupForms.TanFormIsFastTanToTheBit (every argument also negated, NaN
//     patterns of both signs).
static inline double Magnitude(double x) noexcept { return DoubleOf(BitsOf(x) & ~kDoubleSignBit); }

}  // namespace noise

#endif
