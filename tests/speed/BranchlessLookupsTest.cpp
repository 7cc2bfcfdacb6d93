// The inner loop's branch-light lookups and division-free draw angle against
// the plain forms, bit for bit: at every cell edge of both tables and a few
// ulps around it, at the special values, and at many random arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "noise/BranchlessLookups.h"
#include "noise/LookupTables.h"
#include "noise/NoiseLayers.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

uint64_t Bits(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

double FromBits(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// x and its neighbours up to four ulps either way.
void AddAround(std::vector<double>& xs, double x) {
    double below = x, above = x;
    xs.push_back(x);
    for (int i = 0; i < 4; ++i) {
        below = std::nextafter(below, -kInf);
        above = std::nextafter(above, kInf);
        xs.push_back(below);
        xs.push_back(above);
    }
}

// Every argument worth trying for a lookup with these regions, with its negation.
std::vector<double> Arguments(const double (&bounds)[3], const double (&steps)[3], uint32_t seed) {
    std::vector<double> xs;
    for (double x : {0.0, kInf, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min(),
                     std::numeric_limits<double>::min(), std::numeric_limits<double>::max(), 1e300, 1e-300})
        AddAround(xs, x);
    xs.push_back(FromBits(0x7FF0000000000001u));  // signalling NaN pattern
    xs.push_back(FromBits(0x7FF8DEADBEEF0001u));  // NaN with a payload
    // Every cell edge, computed both ways an edge can be reached, and the
    // bounds themselves.
    double base = 0.0;
    for (int r = 0; r < 3; ++r) {
        for (int m = 0; base + m * steps[r] < bounds[r] * 1.001; ++m) {
            AddAround(xs, base + m * steps[r]);
            AddAround(xs, base + (m + 0.5) * steps[r]);
        }
        AddAround(xs, bounds[r]);
        base = bounds[r];
    }
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> near(0.0, bounds[2] * 1.01);
    std::uniform_real_distribution<double> exponent(-30.0, 40.0);
    for (int i = 0; i < 200000; ++i) {
        xs.push_back(near(random));
        xs.push_back(std::pow(2.0, exponent(random)));
        xs.push_back(FromBits(random()));  // any bit pattern, NaNs included
    }
    const size_t positive = xs.size();
    for (size_t i = 0; i < positive; ++i) xs.push_back(-xs[i]);
    return xs;
}

struct Lookups : ::testing::Test {
    static void SetUpTestSuite() { EnsureLookupTables(); }
};

}  // namespace

TEST_F(Lookups, BranchlessTanIsFastTanToTheBit) {
    using namespace lookup;
    const double bounds[3] = {kTanBound1, kTanBound2, kTanBound3};
    const double steps[3] = {kTanStep1, kTanStep2, kTanStep3};
    for (double x : Arguments(bounds, steps, 1))
        ASSERT_EQ(Bits(noise::BranchlessTan(x)), Bits(FastTan(x))) << "x bits " << std::hex << Bits(x);
}

TEST_F(Lookups, BranchlessAtanIsFastAtanToTheBit) {
    using namespace lookup;
    const double bounds[3] = {kAtanBound1, kAtanBound2, kAtanBound3};
    const double steps[3] = {kAtanStep1, kAtanStep2, kAtanStep3};
    for (double x : Arguments(bounds, steps, 2))
        ASSERT_EQ(Bits(noise::BranchlessAtan(x)), Bits(FastAtan(x))) << "x bits " << std::hex << Bits(x);
}

TEST(DrawAngle, IsTheQuotientFormForEveryDraw) {
    for (int32_t k = 0; k <= 32767; ++k) {
        volatile double quotient = k / 32767.0;  // kept as a run-time division
        const double expected = (quotient - 0.5) * 3.1415927410125732;
        ASSERT_EQ(Bits(noise::DrawAngle(k)), Bits(expected)) << k;
    }
}
