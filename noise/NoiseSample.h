// The per-sample arithmetic of the noise module, in the grouping that defines
// its output. Every operation is an IEEE double operation rounded to nearest.
#ifndef KRAKLE_NOISE_NOISESAMPLE_H
#define KRAKLE_NOISE_NOISESAMPLE_H

#include <cmath>
#include <cstdint>

#include "LookupTables.h"

namespace noise {

constexpr double kHalfPi = 1.5707963705062866;  // single-precision pi/2, widened
constexpr double kPi = 3.1415927410125732;      // single-precision pi, exactly 2 * kHalfPi
constexpr double kSparseScale = 10.0;           // single-precision 10.0
constexpr double kDrawScale = 32767.0;

// One Out sample from the three input samples and a random draw k (0 to 32767).
inline float NoiseSample(float gain, float range, float sparse, int32_t k) noexcept {
    const double r = range;
    const double s = static_cast<double>(sparse) * kSparseScale;
    const double g = gain;
    const double u = k / kDrawScale;
    const double f = 1.0 - std::pow(2.0, -s);   // 0 for Sparse 0, toward 1 as Sparse grows
    const double core = FastTan(kHalfPi * f);
    // Where the core tangent is 0 (Sparse near 0, or NaN) the arithmetic gives
    // an infinite scale times a zero tangent, a NaN; the module is silent there.
    if (core == 0.0) return 0.0f;
    const double h = g / core;                  // scale of the distribution's core
    const double a = FastAtan(r / h);           // angle of the bound
    const double w = (a / (kHalfPi * f)) * f;
    const double y = FastTan(((u - 0.5) * kPi) * w);
    return static_cast<float>(h * y);
}

}  // namespace noise

#endif
