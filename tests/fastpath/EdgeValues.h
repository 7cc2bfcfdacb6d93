// Input values that reach every branch of the noise arithmetic, for the
// tests that draw Gain, Range and Sparse from them: ordinary settings,
// silence (Sparse near 0 and NaN), saturated lookups, infinite and NaN
// scales, f = -infinity (very negative Sparse), zeros of both signs,
// denormals, NaNs of both signs and with payloads.
#ifndef KRAKLE_TESTS_FASTPATH_EDGEVALUES_H
#define KRAKLE_TESTS_FASTPATH_EDGEVALUES_H

#include <limits>
#include <vector>

#include "host/testhost/Bits.h"

inline const std::vector<float>& EdgeValues() {
    static const std::vector<float> values = {
        10.0f, 2.5f, 1.0f, 0.98f, 0.5f, 0.05f, 7.0f, 1.4287683f, 0.0001f, -0.0001f, 0.000145f,
        0.0f, -0.0f, -10.0f, -0.3f, 200.0f, -200.0f, 1e-40f, -1e-40f, 1e30f, 3.4e38f,
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        noise::FloatOf(0x7FC00000u), noise::FloatOf(0xFFC00000u), noise::FloatOf(0x7FC0BEEFu),
        noise::FloatOf(0xFFC0BEEFu)};
    return values;
}

#endif
