// The limit (ShapeLoops.h) sixteen samples a turn, in 256-bit vectors, for
// processors with AVX2: the same maximum and minimum as the SSE2 loop, so
// the same bits. Its own unit, compiled for AVX2 (formats/daw/CMakeLists.txt).
#ifndef KRAKLE_FORMATS_DAW_LIMITAVX2_H
#define KRAKLE_FORMATS_DAW_LIMITAVX2_H

#include <cstdint>

#include "noise/platform/IsaPlatform.h"

namespace krakle_daw {

// Whether this processor and its OS run the AVX2 loop (cpuid and XGETBV).
bool LimitAvx2Supported() noexcept;

// out[i] limited for i in [0, count - count % 16); returns that count. Only
// where LimitAvx2Supported().
KRAKLE_REALIGN_STACK int32_t LimitSamplesAvx2(float* out, int32_t count) noexcept;

}  // namespace krakle_daw

#endif
