// Bit patterns of floats and doubles, for comparisons to the bit (which tell
// -0 from +0 and one NaN from another).
#ifndef KRAKLE_TESTS_BITS_H
#define KRAKLE_TESTS_BITS_H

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

#endif
