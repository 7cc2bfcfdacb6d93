// A chunk of float samples widened into the doubles of the same memory: the
// noise routine writes its count floats into the upper half of the count
// doubles they become (FloatsToWiden), and WidenInPlace turns them into those
// doubles, with no buffer in between.
#ifndef KRAKLE_FORMATS_CSOUND_WIDENINPLACE_H
#define KRAKLE_FORMATS_CSOUND_WIDENINPLACE_H

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define KRAKLE_CSOUND_WIDEN_SSE2 1
#endif

namespace krakle_csound {

static_assert(sizeof(double) == 2 * sizeof(float), "a chunk's floats fill the upper half of its doubles");

// Where the count floats that WidenInPlace(to, count) reads lie: the upper
// half of to[0..count).
inline float* FloatsToWiden(double* to, int count) noexcept { return reinterpret_cast<float*>(to + count) - count; }

// to[0..count) from the count floats at FloatsToWiden(to, count), group by
// group of samples upwards, each group read whole before it is written. A
// group of g samples from sample i reads bytes [4 count + 4i, + 4g) and
// writes bytes [8i, 8i + 8g); the floats still unread start at byte
// 4 count + 4i + 4g, which is no lower while i + g <= count: no float is
// overwritten before it is read. The loads and stores are ones that may
// alias anything (SSE2's unaligned forms, or memcpy), so the compiler keeps
// them in this order.
inline void WidenInPlace(double* to, int count) noexcept {
    const unsigned char* from = reinterpret_cast<const unsigned char*>(FloatsToWiden(to, count));
    int i = 0;
#if defined(KRAKLE_CSOUND_WIDEN_SSE2)
    for (; i + 4 <= count; i += 4) {
        const __m128 four = _mm_loadu_ps(reinterpret_cast<const float*>(from + i * sizeof(float)));
        _mm_storeu_pd(to + i, _mm_cvtps_pd(four));
        _mm_storeu_pd(to + i + 2, _mm_cvtps_pd(_mm_movehl_ps(four, four)));
    }
#endif
    for (; i < count; ++i) {
        float narrow;
        std::memcpy(&narrow, from + i * sizeof(float), sizeof narrow);
        const double wide = narrow;
        std::memcpy(to + i, &wide, sizeof wide);
    }
}

}  // namespace krakle_csound

#endif
