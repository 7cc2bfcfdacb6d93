// The loops that scale and limit a block of samples, branch-free so that the
// compiler vectorises them. A sample y leaves as float(double(y) * factor);
// limited, one beyond +-1 leaves as +-1 and a NaN one as 0.
#ifndef KRAKLE_FORMATS_DAW_SHAPELOOPS_H
#define KRAKLE_FORMATS_DAW_SHAPELOOPS_H

#include <cstdint>

namespace krakle_daw {

// out[i] limited, i in [0, count).
void LimitSamples(float* out, int32_t count) noexcept;

// out[i] scaled by factor (and limited when limit), i in [0, count).
void ScaleSamples(float* out, int32_t count, double factor, bool limit) noexcept;

// out[i] scaled by start + (first + i) * step (and limited when limit): the
// samples of a ramp, i in [0, count).
void RampSamples(float* out, int32_t count, double start, double step, int32_t first, bool limit) noexcept;

}  // namespace krakle_daw

#endif
