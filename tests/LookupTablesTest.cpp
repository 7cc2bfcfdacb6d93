// The tangent and arctangent tables: their layout, their lookups' index
// arithmetic, and saturation for any argument.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "host/testhost/Bits.h"
#include "noise/LookupTables.h"
#include "model/ReferenceNoise.h"

namespace {

// Checks the tangent and arctangent tables and the FastTan and FastAtan lookups in two ways:
// against printed values within a relative tolerance, and against the reference model bit for bit.
// The suite's setup fills the global tables once and the tests share them; one test builds them
// again in place and expects the same bits. The lookup tests then probe cell edges, the limits at
// both ends, and random arguments.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Relative closeness for the table values the platform's tan and atan give.
void ExpectNear10(double actual, double expected) {
    // The 1e-12 term keeps a usable margin when the expected value is 0; at 254.6486457 the
    // relative term allows about 2.5e-7.
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-9 + 1e-12);
}

struct Tables : ::testing::Test {
    static void SetUpTestSuite() { EnsureLookupTables(); }
};

}  // namespace

TEST_F(Tables, HaveTheirEntryCountsAndEntries) {
    EXPECT_EQ(TanTableLast, 2881);
    EXPECT_EQ(TanTable[0], 0.0);
    ExpectNear10(TanTable[949], 12.45603076);
    ExpectNear10(TanTable[950], 12.70621004);
    ExpectNear10(TanTable[1900], 254.6486457);
    ExpectNear10(TanTable[1901], 259.8456522);
    ExpectNear10(TanTable[2880], 256706.26);
    // The last entry's argument lies past pi/2, so the tangent has changed sign; the lookups must
    // stop at 2880.
    EXPECT_NEAR(TanTable[2881], -31758350.75, 0.01);
    ExpectNear10(AtanTable[1000], 1.492256508);
    ExpectNear10(AtanTable[1001], 1.492334647);
    ExpectNear10(AtanTable[2998], 1.570796248);
    for (int i = 2999; i < kAtanTableSize; ++i) ASSERT_EQ(AtanTable[i], 0.0) << i;

    // Every entry is the platform's function at the accumulated argument.
    const reference::Tables& model = reference::BuiltTables();
    // Checked first, as the loops below run to the model's sizes and index the real arrays with
    // them.
    ASSERT_EQ(model.tan_table.size(), 2882u);
    ASSERT_EQ(model.atan_table.size(), 2999u);
    for (size_t i = 0; i < model.tan_table.size(); ++i) ASSERT_EQ(BitsOf(TanTable[i]), BitsOf(model.tan_table[i])) << i;
    for (size_t i = 0; i < model.atan_table.size(); ++i) ASSERT_EQ(BitsOf(AtanTable[i]), BitsOf(model.atan_table[i])) << i;
}

TEST_F(Tables, RebuildingGivesTheSameBits) {
    double tan_before[kTanTableSize];
    double atan_before[kAtanTableSize];
    std::memcpy(tan_before, TanTable, sizeof tan_before);
    std::memcpy(atan_before, AtanTable, sizeof atan_before);
    // Builds over the live tables: a second build must start from the same argument, not carry on
    // from the first, and must leave TanTableLast unchanged.
    BuildTanTable();
    BuildAtanTable();
    EnsureLookupTables();
    EXPECT_EQ(0, std::memcmp(tan_before, TanTable, sizeof tan_before));
    EXPECT_EQ(0, std::memcmp(atan_before, AtanTable, sizeof atan_before));
    EXPECT_EQ(TanTableLast, 2881);
}

TEST_F(Tables, ExampleLookups) {
    struct Case {
        double (*lookup)(double);
        double x;
        int index;
        double result;
    };
    // A lookup returns the entry of the cell the argument falls in, without interpolation: 1.0 /
    // 0.0015707963611930609 is about 636.6, so FastTan(1.0) gives entry 636.
    const Case cases[] = {
        {FastTan, 1.0, 636, 1.554077981},
        {FastTan, 1.5, 1048, 14.09212204},
        {FastTan, 1.567, 1933, 268.6169729},
        {FastTan, 1.5707, 2875, 42498.11255},
        {FastTan, 1.5707963705062866, 2880, 256706.2600},
        {FastTan, -1.0, 636, -1.554077981},
        {FastAtan, 1.0, 78, 0.7809201987},
        {FastAtan, 20.0, 1000, 1.492256508},
        {FastAtan, 30.0, 1001, 1.492334647},
        {FastAtan, 100000.0, 2006, 1.570785084},
        {FastAtan, 1e30, 2998, 1.570796248},
        {FastAtan, -5.0, 0, 0.0},
    };
    for (const Case& c : cases) {
        const double* table = c.lookup == FastTan ? TanTable : AtanTable;
        // FastTan mirrors a negative argument by negating the entry for its size; FastAtan sends
        // negative arguments to entry 0, so its entry is taken unchanged.
        const double entry = c.x < 0 && c.lookup == FastTan ? -table[c.index] : table[c.index];
        EXPECT_EQ(BitsOf(c.lookup(c.x)), BitsOf(entry)) << c.x;
        ExpectNear10(c.lookup(c.x), c.result);
    }
}

TEST_F(Tables, FastTanAtItsEdgesAndBeyond) {
    // The first cell, NaN and the odd symmetry.
    for (double x : {0.0, 1e-300, 0.001, std::nextafter(0.0015707963611930609, 0.0)}) {
        EXPECT_EQ(FastTan(x), 0.0) << x;
        EXPECT_EQ(FastTan(-x), 0.0) << x;
    }
    EXPECT_EQ(FastTan(kNaN), 0.0);
    EXPECT_EQ(FastTan(-kNaN), 0.0);
    EXPECT_EQ(FastTan(0.0015707963611930609), TanTable[1]);
    // The third region's first cell maps to region 2's last entry.
    EXPECT_EQ(FastTan(1.5668693780899048), TanTable[1900]);
    EXPECT_EQ(FastTan(1.5668733050806622), TanTable[1901]);
    // Saturation: entry 2880 for anything from 1.5707217560229765 up, never 2881.
    EXPECT_EQ(FastTan(1.5707217560229765), TanTable[2880]);
    EXPECT_LT(FastTan(1.5707), TanTable[2880]);
    for (double x : {1.6, 3.0, 1e10, 1e300, std::numeric_limits<double>::max(), kInf}) {
        EXPECT_EQ(FastTan(x), TanTable[2880]) << x;
        EXPECT_EQ(FastTan(-x), -TanTable[2880]) << x;
    }
}

TEST_F(Tables, FastAtanAtItsEdgesAndBeyond) {
    for (double x : {0.0, -0.0, std::nextafter(0.012706204317510128, 0.0), -1.0, -kInf, kNaN}) EXPECT_EQ(FastAtan(x), 0.0) << x;
    EXPECT_EQ(FastAtan(0.012706204317510128), AtanTable[1]);
    EXPECT_EQ(FastAtan(12.706204414367676), AtanTable[1000]);
    EXPECT_EQ(FastAtan(12706.205078125), AtanTable[2000]);
    // Entries from 2999 on are 0, so the index has to be held at 2998 or a huge argument would
    // give 0.
    for (double x : {12706205.0, 1e30, std::numeric_limits<double>::max(), kInf})
        EXPECT_EQ(FastAtan(x), AtanTable[2998]) << x;
}

TEST_F(Tables, LookupsAgreeWithTheModelEverywhere) {
    // Random arguments over every region and magnitude, both signs.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 200000; ++i) {
        // Spans about ±1.575, just past pi/2, in two of three rounds, so saturation can be met
        // too; the others stay within ±0.9.
        const double tan_x = (unit(random) * 1.8 - 0.9) * (i % 3 ? 1.75 : 1.0);
        ASSERT_EQ(BitsOf(FastTan(tan_x)), BitsOf(reference::Tan(tan_x))) << tan_x;
        // Spreads arguments evenly over the decades from 0.001 to 10^7; every seventh is negative.
        const double atan_x = std::pow(10.0, unit(random) * 10.0 - 3.0) * (i % 7 ? 1.0 : -1.0);
        ASSERT_EQ(BitsOf(FastAtan(atan_x)), BitsOf(reference::Atan(atan_x))) << atan_x;
    }
}
