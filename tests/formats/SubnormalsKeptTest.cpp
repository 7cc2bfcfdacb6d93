// The wrappers' scope that keeps subnormals (formats/SubnormalsKept.h): inside
// it subnormal arithmetic gives subnormals whatever the host's mode, and on
// leaving the host's mode is back as it was, every other bit of it untouched.
#include <gtest/gtest.h>

#include "formats/SubnormalsKept.h"

namespace {

#if defined(KRAKLE_FORMATS_HAS_MXCSR)
constexpr unsigned kFlushBits = 0x8040u;   // flush-to-zero, denormals-are-zero
constexpr unsigned kStatusFlags = 0x003Fu;  // sticky exception flags, raised by the arithmetic

TEST(SubnormalsKept, KeepsSubnormalsAndRestoresTheHostsMode) {
    const unsigned before = _mm_getcsr();
    // Default masks; flush bits each and both; with rounding toward zero and an unmasked exception.
    const unsigned modes[] = {0x1F80u, 0x9FC0u, 0x9F80u, 0x1FC0u, 0x7F80u | kFlushBits, 0x1D80u | 0x8000u};
    for (unsigned mode : modes) {
        _mm_setcsr(mode);
        {
            const krakle_formats::SubnormalsKept kept;
            EXPECT_EQ(_mm_getcsr() & ~kStatusFlags, mode & ~kFlushBits & ~kStatusFlags) << std::hex << mode;
            volatile float subnormal = 1e-40f;  // read as 0 under denormals-are-zero
            volatile float half = subnormal * 0.5f;  // flushed to 0 under flush-to-zero
            EXPECT_NE(half, 0.0f) << std::hex << mode;
        }
        const unsigned after = _mm_getcsr();
        _mm_setcsr(before);
        EXPECT_EQ(after & ~kStatusFlags, mode & ~kStatusFlags) << std::hex << mode;
    }
}
#else
TEST(SubnormalsKept, KeepsSubnormalsAndRestoresTheHostsMode) { GTEST_SKIP() << "no MXCSR on this processor"; }
#endif

}  // namespace
