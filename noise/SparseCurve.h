// f = 1 - 2^(-s) for the noise arithmetic, s = Sparse * 10: exactly the bits
// of 1.0 - pow(2.0, -s) with the platform's own power function, since the
// module's output follows that function's last bits.
#ifndef KRAKLE_NOISE_SPARSECURVE_H
#define KRAKLE_NOISE_SPARSECURVE_H

#include <cmath>
#include <cstdint>

namespace noise {

// The bits of 1.0 - std::pow(2.0, -s), for every double s.
inline double SparseCurve(double s) noexcept { return 1.0 - std::pow(2.0, -s); }

// The same for n values at once: f[j] = SparseCurve(s[j]).
inline void SparseCurveArray(const double* s, double* f, int32_t n) noexcept {
    for (int32_t j = 0; j < n; ++j) f[j] = SparseCurve(s[j]);
}

}  // namespace noise

#endif
