// 53-bit (double) x87 precision for one scope, and the caller's control word
// back when it ends.
//
// On 32-bit Windows the C runtime's pow is x87 code, and its last bits follow
// the calling thread's precision control: a host thread at 64-bit precision
// (the main thread of a mingw-built program, or a host that set it) would get
// other samples than one at 53 bits. The guard reads the control word, loads
// the 53-bit form only where it differs, and loads the caller's word again at
// the end: no change at all for a caller already at 53 bits. Elsewhere the
// math library does not depend on the x87 state, and the guard is empty.
// Checked by tests/X87PrecisionTest.cpp (every precision and rounding
// control of the caller, on win32).
#ifndef KRAKLE_NOISE_X87PRECISION_H
#define KRAKLE_NOISE_X87PRECISION_H

#include <cstdint>

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define KRAKLE_X87_PRECISION_GUARD 1
#if defined(_MSC_VER)
#include <float.h>
#endif
#endif

namespace noise {

#if defined(KRAKLE_X87_PRECISION_GUARD) && defined(_MSC_VER)

class X87DoublePrecision {
public:
    X87DoublePrecision() noexcept {
        unsigned int ignored = 0;
        _controlfp_s(&m_saved, 0, 0);
        m_changed = (m_saved & _MCW_PC) != _PC_53;
        if (m_changed) _controlfp_s(&ignored, _PC_53, _MCW_PC);
    }
    ~X87DoublePrecision() {
        unsigned int ignored = 0;
        if (m_changed) _controlfp_s(&ignored, m_saved & _MCW_PC, _MCW_PC);
    }
    X87DoublePrecision(const X87DoublePrecision&) = delete;
    X87DoublePrecision& operator=(const X87DoublePrecision&) = delete;

private:
    unsigned int m_saved = 0;
    bool m_changed = false;
};

#elif defined(KRAKLE_X87_PRECISION_GUARD)

class X87DoublePrecision {
public:
    // Precision control: bits 8 and 9 of the control word; 10 is 53 bits.
    static constexpr uint16_t kPrecisionBits = 0x0300;
    static constexpr uint16_t kDoublePrecision = 0x0200;

    X87DoublePrecision() noexcept {
        __asm__ __volatile__("fnstcw %0" : "=m"(m_saved) : : "memory");
        if ((m_saved & kPrecisionBits) != kDoublePrecision) {
            const uint16_t double_precision =
                static_cast<uint16_t>((m_saved & ~kPrecisionBits) | kDoublePrecision);
            __asm__ __volatile__("fldcw %0" : : "m"(double_precision) : "memory");
            m_changed = true;
        }
    }
    ~X87DoublePrecision() {
        if (m_changed) __asm__ __volatile__("fldcw %0" : : "m"(m_saved) : "memory");
    }
    X87DoublePrecision(const X87DoublePrecision&) = delete;
    X87DoublePrecision& operator=(const X87DoublePrecision&) = delete;

private:
    uint16_t m_saved = 0;
    bool m_changed = false;
};

#else

class X87DoublePrecision {
public:
    X87DoublePrecision() noexcept {}
    X87DoublePrecision(const X87DoublePrecision&) = delete;
    X87DoublePrecision& operator=(const X87DoublePrecision&) = delete;
};

#endif

}  // namespace noise

#endif
