#include "formats/daw/LimitAvx2.h"

#include <immintrin.h>

namespace krakle_daw {

bool LimitAvx2Supported() noexcept { return platform::CpuSupportsAvx2(); }

int32_t LimitSamplesAvx2(float* out, int32_t count) noexcept {
    // As the SSE2 loop: NaN to +0 by its own mask, then maxps and minps.
    const __m256 low = _mm256_set1_ps(-1.0f), high = _mm256_set1_ps(1.0f);
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m256 a = _mm256_loadu_ps(out + i), b = _mm256_loadu_ps(out + i + 8);
        a = _mm256_and_ps(a, _mm256_cmp_ps(a, a, _CMP_EQ_OQ));
        b = _mm256_and_ps(b, _mm256_cmp_ps(b, b, _CMP_EQ_OQ));
        _mm256_storeu_ps(out + i, _mm256_min_ps(_mm256_max_ps(a, low), high));
        _mm256_storeu_ps(out + i + 8, _mm256_min_ps(_mm256_max_ps(b, low), high));
    }
    _mm256_zeroupper();
    return i;
}

}  // namespace krakle_daw
