#include "formats/daw/ShapeLoops.h"

// The limit, and the level's scaling fused with it, four samples at a time
// where SSE2 is there for certain (every x86-64 compiler, and 32-bit x86
// built for it): a plain maximum and minimum, which compilers do not make of
// the selects below without fast-math.
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define KRAKLE_DAW_SSE2 1
#endif

#if defined(KRAKLE_DAW_AVX2)
#include "formats/daw/LimitAvx2.h"
#endif

namespace krakle_daw {

namespace {

#if defined(KRAKLE_DAW_AVX2)
// Chosen once, when the library loads.
const bool g_limit_avx2 = LimitAvx2Supported();
#endif

// Within +-1, NaN as 0: selects, no branches.
inline float Limited(float y) noexcept {
    y = y == y ? y : 0.0f;
    y = y < -1.0f ? -1.0f : y;
    return y > 1.0f ? 1.0f : y;
}

inline float Scaled(float y, double factor) noexcept {
    return static_cast<float>(static_cast<double>(y) * factor);
}

}  // namespace

void LimitSamples(float* out, int32_t count) noexcept {
    int32_t i = 0;
#if defined(KRAKLE_DAW_AVX2)
    if (g_limit_avx2 && count >= 16) i = LimitSamplesAvx2(out, count);
#endif
#if defined(KRAKLE_DAW_SSE2)
    // NaN to +0 first (a NaN fails y == y: its mask clears every bit), then
    // maxps and minps, which give their second operand when the first is NaN
    // and agree with Limited on -0 and +-1 alike.
    const __m128 low = _mm_set1_ps(-1.0f), high = _mm_set1_ps(1.0f);
    for (; i + 8 <= count; i += 8) {
        __m128 a = _mm_loadu_ps(out + i), b = _mm_loadu_ps(out + i + 4);
        a = _mm_and_ps(a, _mm_cmpeq_ps(a, a));
        b = _mm_and_ps(b, _mm_cmpeq_ps(b, b));
        _mm_storeu_ps(out + i, _mm_min_ps(_mm_max_ps(a, low), high));
        _mm_storeu_ps(out + i + 4, _mm_min_ps(_mm_max_ps(b, low), high));
    }
    for (; i + 4 <= count; i += 4) {
        __m128 y = _mm_loadu_ps(out + i);
        y = _mm_and_ps(y, _mm_cmpeq_ps(y, y));
        y = _mm_min_ps(_mm_max_ps(y, low), high);
        _mm_storeu_ps(out + i, y);
    }
#endif
    for (; i < count; ++i) out[i] = Limited(out[i]);
}

#if defined(KRAKLE_DAW_SSE2)
namespace {

// Four samples scaled by their factors (two doubles each half) and, when
// limit, limited: the operations of Scaled and LimitSamples in one pass, so
// the same bits (cvtps2pd is exact, mulpd and cvtpd2ps round as the scalar
// multiply and conversion do).
inline __m128 ScaledFour(__m128 y, __m128d low_factors, __m128d high_factors, bool limit) noexcept {
    const __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(y), low_factors));
    const __m128 high = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(y, y)), high_factors));
    __m128 scaled = _mm_movelh_ps(low, high);
    if (!limit) return scaled;
    scaled = _mm_and_ps(scaled, _mm_cmpeq_ps(scaled, scaled));
    return _mm_min_ps(_mm_max_ps(scaled, _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f));
}

}  // namespace
#endif

void ScaleSamples(float* out, int32_t count, double factor, bool limit) noexcept {
    int32_t i = 0;
#if defined(KRAKLE_DAW_SSE2)
    const __m128d factors = _mm_set1_pd(factor);
    for (; i + 4 <= count; i += 4) _mm_storeu_ps(out + i, ScaledFour(_mm_loadu_ps(out + i), factors, factors, limit));
#endif
    for (; i < count; ++i) out[i] = limit ? Limited(Scaled(out[i], factor)) : Scaled(out[i], factor);
}

void RampSamples(float* out, int32_t count, double start, double step, int32_t first, bool limit) noexcept {
    int32_t i = 0;
#if defined(KRAKLE_DAW_SSE2)
    // Sample k's factor start + k * step, k = first + i exactly as a double.
    const __m128d starts = _mm_set1_pd(start), steps = _mm_set1_pd(step), two = _mm_set1_pd(2.0);
    __m128d k = _mm_set_pd(static_cast<double>(first + 1), static_cast<double>(first));
    for (; i + 4 <= count; i += 4) {
        const __m128d low_factors = _mm_add_pd(starts, _mm_mul_pd(k, steps));
        k = _mm_add_pd(k, two);
        const __m128d high_factors = _mm_add_pd(starts, _mm_mul_pd(k, steps));
        k = _mm_add_pd(k, two);
        _mm_storeu_ps(out + i, ScaledFour(_mm_loadu_ps(out + i), low_factors, high_factors, limit));
    }
#endif
    for (; i < count; ++i) {
        const float y = Scaled(out[i], start + static_cast<double>(first + i) * step);
        out[i] = limit ? Limited(y) : y;
    }
}

}  // namespace krakle_daw
