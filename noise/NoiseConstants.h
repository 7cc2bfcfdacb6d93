// The constants of the noise arithmetic: single-precision values widened to
// double. Per sample, in this grouping and as IEEE double operations rounded
// to nearest:
//   f = 1 - 2^(-Sparse * 10), t = FastTan(kHalfPi * f), h = Gain / t,
//   a = FastAtan(Range / h), w = (a / (kHalfPi * f)) * f,
//   u = k / 32767, Out = (float)(h * FastTan(((u - 0.5) * kPi) * w)),
// and Out is +0 wherever t is 0 (an infinite h times a zero tangent).
// PlainNoise.cpp spells these steps out one by one.
#ifndef KRAKLE_NOISE_NOISECONSTANTS_H
#define KRAKLE_NOISE_NOISECONSTANTS_H

namespace noise {

constexpr double kHalfPi = 1.5707963705062866;  // single-precision pi/2, widened
constexpr double kPi = 3.1415927410125732;      // single-precision pi, exactly 2 * kHalfPi
constexpr double kSparseScale = 10.0;           // single-precision 10.0
constexpr double kDrawScale = 32767.0;

}  // namespace noise

#endif
