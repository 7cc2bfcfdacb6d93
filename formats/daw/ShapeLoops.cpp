#include "formats/daw/ShapeLoops.h"

namespace krakle_daw {

namespace {

// Within +-1, NaN as 0: selects, no branches.
inline float Limited(float y) noexcept {
    y = y > 1.0f ? 1.0f : y;
    y = y < -1.0f ? -1.0f : y;
    return y == y ? y : 0.0f;
}

inline float Scaled(float y, double factor) noexcept {
    return static_cast<float>(static_cast<double>(y) * factor);
}

}  // namespace

void LimitSamples(float* out, int32_t count) noexcept {
    for (int32_t i = 0; i < count; ++i) out[i] = Limited(out[i]);
}

void ScaleSamples(float* out, int32_t count, double factor, bool limit) noexcept {
    if (limit) {
        for (int32_t i = 0; i < count; ++i) out[i] = Limited(Scaled(out[i], factor));
    } else {
        for (int32_t i = 0; i < count; ++i) out[i] = Scaled(out[i], factor);
    }
}

void RampSamples(float* out, int32_t count, double start, double step, int32_t first, bool limit) noexcept {
    if (limit) {
        for (int32_t i = 0; i < count; ++i) out[i] = Limited(Scaled(out[i], start + static_cast<double>(first + i) * step));
    } else {
        for (int32_t i = 0; i < count; ++i) out[i] = Scaled(out[i], start + static_cast<double>(first + i) * step);
    }
}

}  // namespace krakle_daw
