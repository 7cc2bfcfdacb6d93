// The inner loops' branch-light lookups (one by one and by groups), the
// division-free draw angle and the two-draw step against the plain forms,
// bit for bit: at every cell edge of both tables and a few ulps around it, at
// the special values, and at many random arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "noise/BranchlessLookups.h"
#include "noise/LookupTables.h"
#include "noise/NoiseLayers.h"
#include "noise/RandomSource.h"
#include "host/testhost/Bits.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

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
    xs.push_back(DoubleFromBits(0x7FF0000000000001u));  // signalling NaN pattern
    xs.push_back(DoubleFromBits(0x7FF8DEADBEEF0001u));  // NaN with a payload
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
        xs.push_back(DoubleFromBits(random()));  // any bit pattern, NaNs included
    }
    const size_t positive = xs.size();
    for (size_t i = 0; i < positive; ++i) xs.push_back(-xs[i]);
    return xs;
}

struct Lookups : ::testing::Test {
    static void SetUpTestSuite() { EnsureLookupTables(); }
};

std::vector<double> TanArguments() {
    using namespace lookup;
    const double bounds[3] = {kTanBound1, kTanBound2, kTanBound3};
    const double steps[3] = {kTanStep1, kTanStep2, kTanStep3};
    return Arguments(bounds, steps, 1);
}

std::vector<double> AtanArguments() {
    using namespace lookup;
    const double bounds[3] = {kAtanBound1, kAtanBound2, kAtanBound3};
    const double steps[3] = {kAtanStep1, kAtanStep2, kAtanStep3};
    return Arguments(bounds, steps, 2);
}

// The arguments TanIndexOfAngle takes: finite, not zero, below 2 in magnitude.
std::vector<double> AngleArguments() {
    std::vector<double> angles;
    for (double x : TanArguments())
        if (std::fabs(x) < 2.0 && x != 0.0) angles.push_back(x);
    for (double x : {2.0, -2.0}) angles.push_back(std::nextafter(x, 0.0));
    while (angles.size() % noise::kLookupGroup) angles.push_back(1.0);
    return angles;
}

}  // namespace

TEST_F(Lookups, BranchlessTanIsFastTanToTheBit) {
    for (double x : TanArguments())
        ASSERT_EQ(Bits(noise::BranchlessTan(x)), Bits(FastTan(x))) << "x bits " << std::hex << Bits(x);
}

TEST_F(Lookups, BranchlessAtanIsFastAtanToTheBit) {
    for (double x : AtanArguments())
        ASSERT_EQ(Bits(noise::BranchlessAtan(x)), Bits(FastAtan(x))) << "x bits " << std::hex << Bits(x);
}

TEST_F(Lookups, GroupsAreFastTanAndFastAtanToTheBit) {
    std::vector<double> tan_arguments = TanArguments(), atan_arguments = AtanArguments();
    for (auto* xs : {&tan_arguments, &atan_arguments})
        while (xs->size() % noise::kLookupGroup) xs->push_back(0.5);
    double result[noise::kLookupGroup];
    int32_t index[noise::kLookupGroup];
    for (size_t g = 0; g < tan_arguments.size(); g += noise::kLookupGroup) {
        noise::TanGroup(&tan_arguments[g], result);
        for (int32_t j = 0; j < noise::kLookupGroup; ++j)
            ASSERT_EQ(Bits(result[j]), Bits(FastTan(tan_arguments[g + j]))) << std::hex << Bits(tan_arguments[g + j]);
    }
    for (size_t g = 0; g < atan_arguments.size(); g += noise::kLookupGroup) {
        noise::AtanIndexGroup(&atan_arguments[g], index);
        for (int32_t j = 0; j < noise::kLookupGroup; ++j)
            ASSERT_EQ(Bits(AtanTable[index[j]]), Bits(FastAtan(atan_arguments[g + j])))
                << std::hex << Bits(atan_arguments[g + j]);
    }
}

TEST_F(Lookups, AngleFormsAreFastTanToTheBitOverTheirDomain) {
    const std::vector<double> angles = AngleArguments();
    int32_t index[noise::kLookupGroup];
    for (size_t g = 0; g < angles.size(); g += noise::kLookupGroup) {
        noise::TanIndexGroup(&angles[g], index);
        for (int32_t j = 0; j < noise::kLookupGroup; ++j) {
            const double x = angles[g + j];
            ASSERT_EQ(index[j], noise::TanIndexOfAngle(x)) << std::hex << Bits(x);
            for (double h : {1.0, -3.5, 3.9e-5, 0.0, -0.0})
                ASSERT_EQ(Bits(static_cast<double>(noise::SampleOfAngle(h, index[j], x))),
                          Bits(static_cast<double>(static_cast<float>(h * FastTan(x)))))
                    << std::hex << Bits(x) << " h " << h;
        }
    }
}

TEST_F(Lookups, EveryAngleScaleIsZeroNaNOrSuitsTheAngleForms) {
    // Runs of held inputs know only three kinds (silent, flat, angle): w from
    // any Range over h (every atan cell edge and special value) and any f with
    // a core tangent other than 0, extreme f near the overflow of pi/2 f included.
    std::vector<double> fs = {1.0, 0.999, 0.5, 0.01, 0.0011, -0.0011, -0.5, -1.0, -1e10, -1e300, -1e307,
                              -1.1e308, -1.14e308, -1.15e308, -1.7e308, -std::numeric_limits<double>::max(),
                              -kInf, std::nextafter(1.0, 0.0)};
    for (double f = lookup::kTanStep1 / lookup::kHalfPi * 0.999; f < 0.0011; f *= 1.001) fs.push_back(f);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> sparse(-110.0f, 10.0f);
    for (int i = 0; i < 50; ++i) fs.push_back(noise::NoiseLayers::SparseFraction(sparse(random)));
    const std::vector<double> ts = AtanArguments();
    for (double f : fs) {
        if (noise::BranchlessTan(noise::kHalfPi * f) == 0.0) continue;  // silent
        for (double t : ts) {
            const double w = noise::NoiseLayers::AngleScale(t, 1.0, f);
            if (std::fabs(w) > 0.0) {
                ASSERT_TRUE(noise::IsAngleScale(w)) << "f " << f << " t " << t << " w " << w;
            }
        }
    }
}

TEST(DrawAngle, IsTheQuotientFormForEveryDraw) {
    for (int32_t k = 0; k <= 32767; ++k) {
        volatile double quotient = k / 32767.0;  // kept as a run-time division
        const double expected = (quotient - 0.5) * 3.1415927410125732;
        ASSERT_EQ(Bits(noise::DrawAngle(k)), Bits(expected)) << k;
    }
}

TEST(RandomSource, TwoDrawsAtOnceAreTwoDraws) {
    for (uint32_t start : {1u, 0u, 0xFFFFFFFFu, 0x12345678u, 0x80000000u}) {
        uint32_t one = start, two = start;
        for (int i = 0; i < 100000; ++i) {
            int32_t first, second;
            noise::NextTwoDraws(two, first, second);
            ASSERT_EQ(first, noise::NextDraw(one));
            ASSERT_EQ(second, noise::NextDraw(one));
            ASSERT_EQ(two, one);
        }
    }
}
