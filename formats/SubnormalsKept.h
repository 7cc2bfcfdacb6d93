// A scope in which the processor keeps subnormal numbers, for hosts that
// run their audio thread with them flushed to zero (scsynth sets
// flush-to-zero and denormals-are-zero on x86): within it the noise routine
// computes the bits it computes everywhere else, subnormal inputs and
// outputs included. Restores the host's mode on leaving. On processors other
// than x86 it does nothing.
#ifndef KRAKLE_FORMATS_SUBNORMALSKEPT_H
#define KRAKLE_FORMATS_SUBNORMALSKEPT_H

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define KRAKLE_FORMATS_HAS_MXCSR 1
#endif

namespace krakle_formats {

class SubnormalsKept {
public:
#if defined(KRAKLE_FORMATS_HAS_MXCSR)
    SubnormalsKept() noexcept : m_host(_mm_getcsr()) {
        if (m_host & kFlushBits) _mm_setcsr(m_host & ~kFlushBits);
    }
    ~SubnormalsKept() {
        if (m_host & kFlushBits) _mm_setcsr(m_host);
    }
#else
    SubnormalsKept() noexcept {}
#endif
    SubnormalsKept(const SubnormalsKept&) = delete;
    SubnormalsKept& operator=(const SubnormalsKept&) = delete;

private:
#if defined(KRAKLE_FORMATS_HAS_MXCSR)
    static constexpr unsigned kFlushBits = 0x8040u;  // MXCSR's flush-to-zero and denormals-are-zero
    unsigned m_host;
#endif
};

}  // namespace krakle_formats

#endif
