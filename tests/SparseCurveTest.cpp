// f = 1 - 2^(-s) from the fast path: the platform's 1.0 - pow(2.0, -s) to the
// bit for doubles that are not ten times a float (the power proof covers
// those), and the same bits from every array form (the header's and each
// kernel's) as from the scalar one.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "noise/kernels/NoiseKernels.h"
#include "noise/RenderPath.h"
#include "tests/fastpath/EveryKernelSet.h"
#include "noise/math/SparseCurve.h"
#include "host/testhost/Bits.h"

namespace {

double PlatformCurve(double s) { return 1.0 - std::pow(2.0, -s); }

using CurveArray = decltype(noise::NoiseKernels::sparse_curve_array);

void KRAKLE_REGISTER_ARGS HeaderCurveArray(const double* s, double* f, int32_t n) noexcept {
    noise::SparseCurveArray(s, f, n);
}

// The array form as the header gives it and as each kernel this processor
// runs gives it.
std::vector<std::pair<const char*, CurveArray>> EveryArrayForm() {
    std::vector<std::pair<const char*, CurveArray>> forms = {
        {"header", HeaderCurveArray},
    };
    for (const noise::NoiseKernels* kernels : EveryKernelSet()) forms.push_back({kernels->name, kernels->sparse_curve_array});
    return forms;
}

TEST(SparseCurve, GivesThePlatformsBitsForAnyDouble) {
    std::vector<double> values = {
        0.0, -0.0, 1e-320, -1e-320, 0x1p-1074, 1.0, 0.5, 0.25, 2.0, 53.0, 54.0, 0x1.0000000000001p+6,
        64.0, 0x1.fffffffffffffp+5, -1000.0, std::nextafter(-1000.0, 0.0), -999.5, -1022.0, -1023.0,
        -1024.0, 1022.0, 1074.0, 1075.0, 1e300, -1e300, INFINITY, -INFINITY,
        DoubleOf(0x7ff8000000000123u), DoubleOf(0xfff0000000000001u), -DoubleOf(0x7ff4000000000abcu),
    };
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> range(-1100.0, 80.0);
    std::uniform_real_distribution<double> near_zero(-2.0, 2.0);
    for (int i = 0; i < 100000; ++i) {
        values.push_back(range(random));
        values.push_back(near_zero(random));
        values.push_back(DoubleOf(random()));
    }
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(BitsOf(noise::SparseCurve(values[i])), BitsOf(PlatformCurve(values[i]))) << values[i];
    for (const auto& form : EveryArrayForm()) {
        std::vector<double> array(values.size());
        form.second(values.data(), array.data(), static_cast<int32_t>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(BitsOf(array[i]), BitsOf(PlatformCurve(values[i]))) << form.first << " " << values[i];
    }
}

// clang at -O2 turns pow(2.0, x) into exp2(x) unless built with
// -fno-builtin-pow, and exp2's last bits are not pow's. The curve compiled
// here must give what the library's pow gives through a call the compiler
// cannot see into, at Sparse values where this platform's exp2 and pow
// differ (scanned for, so the check has teeth wherever they differ at all).
TEST(SparseCurve, CallsThePlatformsPowNotExp2) {
    double (*volatile library_pow)(double, double) = std::pow;
    double (*volatile library_exp2)(double) = std::exp2;
    int telling = 0;
    for (uint32_t pattern = 0x3b800000u; pattern < 0x3f800000u && telling < 64; pattern += 997) {
        const double s = static_cast<double>(FloatOf(pattern)) * 10.0;
        const double by_pow = 1.0 - library_pow(2.0, -s);
        if (BitsOf(by_pow) == BitsOf(1.0 - library_exp2(-s))) continue;
        ++telling;
        ASSERT_EQ(BitsOf(noise::detail::PlatformSparseCurve(s)), BitsOf(by_pow)) << "s = " << s;
    }
    if (telling == 0) GTEST_SKIP() << "exp2 and pow agree on every value tried: a fold would change no bit";
}

TEST(SparseCurve, ArrayFormGivesTheScalarBitsAtEveryLengthAndInPlace) {
    // Values that take the fast path, pow (0 < s < 1 lies often near a
    // rounding boundary), the constant 1.0 and the specials, in every lane.
    std::vector<double> s;
    for (int i = 0; i < 80; ++i) s.push_back(i % 5 == 0 ? 0.0123 * i : i % 5 == 1 ? 70.0 + i : i % 5 == 2 ? -1e4 : 0.61 * i);
    s[7] = NAN;
    s[8] = -0.0;
    for (const auto& form : EveryArrayForm()) {
        for (int32_t length : {0, 1, 2, 3, 4, 5, 7, 64, 65}) {
            for (int32_t offset : {0, 1}) {
                std::vector<double> f(s.size(), -7.0);
                form.second(s.data() + offset, f.data(), length);
                std::vector<double> in_place(s.begin() + offset, s.begin() + offset + length);
                form.second(in_place.data(), in_place.data(), length);
                for (int32_t j = 0; j < length; ++j) {
                    const uint64_t scalar = BitsOf(noise::SparseCurve(s[static_cast<size_t>(offset + j)]));
                    ASSERT_EQ(BitsOf(f[static_cast<size_t>(j)]), scalar) << form.first << " " << length << " " << j;
                    ASSERT_EQ(BitsOf(in_place[static_cast<size_t>(j)]), scalar)
                        << form.first << " " << length << " " << j;
                }
                EXPECT_EQ(f[static_cast<size_t>(length)], -7.0) << form.first << " wrote past the end at " << length;
            }
        }
    }
}

}  // namespace
