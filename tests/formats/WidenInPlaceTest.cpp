// The Csound opcode's widening in place (formats/csound/WidenInPlace.h): every
// chunk length, every kind of float bits, nothing written outside the chunk.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "formats/csound/WidenInPlace.h"

namespace {

uint64_t BitsOf(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

float FloatOfBits(uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

TEST(WidenInPlace, EveryLengthGivesEachFloatAsADoubleAndTouchesNothingElse) {
    // Normal values, -0, subnormals, infinities and a quiet NaN with a payload.
    const float kinds[] = {0.5f, -0.0f, FloatOfBits(0x00000001u), -FloatOfBits(0x007fffffu),
                           std::numeric_limits<float>::infinity(), FloatOfBits(0x7fc12345u), -3.25e-20f, 1e30f};
    constexpr int kKinds = sizeof kinds / sizeof kinds[0];
    constexpr double kGuard = -12345.5;
    for (int count = 0; count <= 136; ++count) {
        SCOPED_TRACE(count);
        std::vector<double> memory(static_cast<size_t>(count) + 2, kGuard);
        double* chunk = memory.data() + 1;
        float* floats = krakle_csound::FloatsToWiden(chunk, count);
        std::vector<float> written(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) written[i] = floats[i] = kinds[(i * 5 + count) % kKinds] * (i % 3 ? 1.0f : 0.75f);
        krakle_csound::WidenInPlace(chunk, count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(BitsOf(chunk[i]), BitsOf(static_cast<double>(written[i]))) << "sample " << i;
        EXPECT_EQ(BitsOf(memory.front()), BitsOf(kGuard));
        EXPECT_EQ(BitsOf(memory.back()), BitsOf(kGuard));
    }
}

}  // namespace
