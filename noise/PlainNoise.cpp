#include "noise/PlainNoise.h"

#include "noise/LookupTables.h"
#include "noise/NoiseConstants.h"
#include "noise/platform/RandomSource.h"
#include "noise/math/SparseCurve.h"

namespace noise {

float PlainSample(float gain, float range, float sparse, int32_t k) noexcept {
    const double r = static_cast<double>(range);
    const double s = static_cast<double>(sparse) * kSparseScale;
    const double g = static_cast<double>(gain);
    const double u = k / kDrawScale;
    const double f = SparseCurve(s);
    const double t = FastTan(kHalfPi * f);
    const double h = g / t;
    const double a = FastAtan(r / h);
    const double w = (a / (kHalfPi * f)) * f;
    const double y = FastTan(((u - 0.5) * kPi) * w);
    // Where the core tangent is 0, h is infinite (or NaN) and h * y NaN: the
    // module is silent there instead.
    return t == 0.0 ? 0.0f : static_cast<float>(h * y);
}

void RenderPlain(const float* gain, const float* range, const float* sparse, float* out, int32_t count,
                 uint32_t& state) noexcept {
    for (int32_t i = 0; i < count; ++i) {
        const float g = gain[i], r = range[i], s = sparse[i];
        out[i] = PlainSample(g, r, s, NextDraw(state));
    }
}

}  // namespace noise
