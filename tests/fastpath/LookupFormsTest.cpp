// Each instruction set's copy of the lookup forms against FastTan and
// FastAtan, bit for bit: at every cell edge of both tables and a few ulps
// around it, at the special values, and at many random arguments. Also the
// division-free draw angle, the draws' jumps and (32-bit Windows) the
// in-place thread slot against the plain forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "noise/kernels/LaneLookups.h"
#include "noise/kernels/LookupRegions.h"
#include "noise/LookupTables.h"
#include "noise/kernels/NoiseKernels.h"
#include "noise/kernels/NoiseStages.h"
#include "noise/platform/RandomSource.h"
#include "noise/platform/ThreadSlot.h"
#include "noise/RenderPath.h"
#include "host/testhost/Bits.h"
#include "host/testhost/FreshThread.h"
#include "tests/fastpath/EveryKernelSet.h"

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
    xs.push_back(DoubleOf(0x7FF0000000000001u));  // signalling NaN pattern
    xs.push_back(DoubleOf(0x7FF8DEADBEEF0001u));  // NaN with a payload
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
        xs.push_back(DoubleOf(random()));  // any bit pattern, NaNs included
    }
    const size_t positive = xs.size();
    for (size_t i = 0; i < positive; ++i) xs.push_back(-xs[i]);
    return xs;
}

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

// lookup(x) of every argument, through a kernel's array form, against
// plain(x): in one array (whole chunks), and 15 at a time behind a first
// argument of 0.25 (short chunks, whose constants come from their first
// argument's region: the first for both lookups).
template <class Array, class Plain>
void ExpectArrayForm(Array array, Plain plain, std::vector<double> xs, const char* kernels) {
    constexpr size_t kShort = 16;
    while (xs.size() % (kShort - 1)) xs.push_back(0.5);
    std::vector<double> whole(xs.size() + 4);
    array(xs.data(), whole.data(), static_cast<int32_t>(xs.size() / 4 * 4));
    for (size_t i = xs.size() / 4 * 4; i < xs.size(); ++i) whole[i] = plain(xs[i]);
    for (size_t i = 0; i < xs.size(); ++i)
        ASSERT_EQ(BitsOf(whole[i]), BitsOf(plain(xs[i]))) << kernels << ": x bits " << std::hex << BitsOf(xs[i]);
    for (size_t i = 0; i < xs.size(); i += kShort - 1) {
        double chunk[kShort] = {0.25}, result[kShort];
        for (size_t j = 1; j < kShort; ++j) chunk[j] = xs[i + j - 1];
        array(chunk, result, static_cast<int32_t>(kShort));
        for (size_t j = 0; j < kShort; ++j)
            ASSERT_EQ(BitsOf(result[j]), BitsOf(plain(chunk[j])))
                << kernels << ", short chunk: x bits " << std::hex << BitsOf(chunk[j]);
    }
}

struct LookupForms : ::testing::Test {
    static void SetUpTestSuite() { EnsureLookupTables(); }
};

}  // namespace

TEST_F(LookupForms, TanFormIsFastTanToTheBit) {
    const std::vector<double> xs = TanArguments();
    for (const noise::NoiseKernels* kernels : EveryKernelSet())
        ExpectArrayForm(kernels->tan_array, FastTan, xs, kernels->name);
}

// The two-lane whole form of the short blocks, each argument beside another
// in the other lane.
TEST_F(LookupForms, TwoLaneTanFormIsFastTanToTheBit) {
    const std::vector<double> xs = TanArguments();
    for (size_t i = 0; i < xs.size(); ++i) {
        const double other = xs[(i * 7919 + 1) % xs.size()];
        const noise::Double2 x = noise::Make2(xs[i], other);
        alignas(16) int32_t index[2];
        noise::StoreInts(index, noise::TanIndexLanes(x));
        const noise::Double2 t = noise::TanOfIndexLanes(index, x);
        ASSERT_EQ(BitsOf(noise::Lane0(t)), BitsOf(FastTan(xs[i]))) << "x bits " << std::hex << BitsOf(xs[i]);
        ASSERT_EQ(BitsOf(noise::Lane1(t)), BitsOf(FastTan(other))) << "x bits " << std::hex << BitsOf(other);
    }
}

TEST_F(LookupForms, AtanFormIsFastAtanToTheBit) {
    const std::vector<double> xs = AtanArguments();
    for (const noise::NoiseKernels* kernels : EveryKernelSet())
        ExpectArrayForm(kernels->atan_array, FastAtan, xs, kernels->name);
}

// The lookups' index quotient d / step is taken as d * inverse. The two
// differ by less than 2^-38 up to the cap, so they can truncate differently
// only near a whole number: every double d whose quotient lies within 2^-36
// of 1 to 4097 is tried, for every region with a finite step.
TEST(LookupQuotients, ProductsTruncateAsQuotients) {
    auto capped = [](double q) { return static_cast<int32_t>(q > 0.0 ? (q < 4096.0 ? q : 4096.0) : 0.0); };
    std::vector<noise::LookupRegion> regions(std::begin(noise::kTanRegions), std::end(noise::kTanRegions));
    regions.insert(regions.end(), noise::kAtanRegions, noise::kAtanRegions + 3);
    const double window = std::ldexp(1.0, -36);
    for (const noise::LookupRegion& r : regions) {
        volatile double step = r.step;  // a run-time division, as the lookups' definition has it
        int64_t tried = 0;
        for (int n = 1; n <= 4097; ++n) {
            const uint64_t last = BitsOf(r.step * (n + window));
            for (uint64_t bits = BitsOf(r.step * (n - window)); bits <= last; ++bits, ++tried) {
                const double d = DoubleOf(bits);
                ASSERT_EQ(capped(d * r.inverse), capped(d / step))
                    << "step " << r.step << ", d bits " << std::hex << bits;
            }
        }
        EXPECT_GT(tried, 1000000) << "step " << r.step;
    }
    // The infinite step past the arctangent's last bound: 0 or NaN either way.
    const noise::LookupRegion& beyond = noise::kAtanRegions[3];
    for (double d : {1e7, 1.3e7, 1e300, kInf, -1.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(capped(d * beyond.inverse), capped(d / beyond.step)) << d;
}

TEST(DrawAngle, IsTheQuotientFormForEveryDraw) {
    for (int32_t k = 0; k <= 32767; ++k) {
        volatile double quotient = k / 32767.0;  // kept as a run-time division
        const double expected = (quotient - 0.5) * 3.1415927410125732;
        ASSERT_EQ(BitsOf(noise::DrawAngle(k)), BitsOf(expected)) << k;
    }
}

TEST(RandomSource, JumpsAreThatManySteps) {
    for (uint32_t start : {1u, 0u, 0xFFFFFFFFu, 0x12345678u, 0x80000000u}) {
        uint32_t one = start;
        for (int32_t j = 1; j <= noise::kChunkLanes; ++j) {
            const int32_t draw = noise::NextDraw(one);
            const uint32_t jumped = start * noise::kDrawJumps.multiplier[j] + noise::kDrawJumps.increment[j];
            ASSERT_EQ(jumped, one) << j;
            ASSERT_EQ(noise::DrawOfState(jumped), draw) << j;
        }
    }
}

#if defined(KRAKLE_THREAD_SLOT_IN_TEB)
// The word read and written in the thread environment block is the one
// TlsGetValue and TlsSetValue give for the library's slot.
TEST(ThreadSlot, InPlaceIsTheSystemsSlot) {
    ASSERT_NE(platform::g_thread_slot_offset, 0u) << "the slot is not among the environment block's";
    OnFreshThread([] {
        EXPECT_EQ(platform::ReadThreadSlot(), 0u);
        EXPECT_EQ(platform::ReadThreadSlotByCall(), 0u);
        for (uint32_t value : {0x12345678u, 0xFFFFFFFFu, 1u}) {
            platform::WriteThreadSlot(value);
            EXPECT_EQ(platform::ReadThreadSlotByCall(), value);
            platform::WriteThreadSlotByCall(~value);
            EXPECT_EQ(platform::ReadThreadSlot(), ~value);
        }
    });
}
#endif
