// Bit patterns of floats and doubles, for comparisons to the bit (which tell
// -0 from +0 and one NaN from another), and for building values from them.
#ifndef HOST_TESTHOST_BITS_H
#define HOST_TESTHOST_BITS_H

#include <cmath>
#include <cstdint>
#include <cstring>

inline uint32_t Bits(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline uint64_t Bits(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline float FloatFromBits(uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

inline double DoubleFromBits(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// True when two output samples agree: the same bits, or both not a number.
inline bool SameSample(float a, float b) { return (std::isnan(a) && std::isnan(b)) || Bits(a) == Bits(b); }

#endif
