// The check behind the power proof: for float Sparse bit patterns, f from
// noise::SparseCurve, noise::SparseCurveArray (a pair of Double2) and the array form of
// every kernel set this processor runs (each set's lane type: Double4 in the
// AVX2 and AVX-512 sets) against 1.0 - pow(2.0, -s)
// with the platform's pow (s = Sparse * 10, formed as the noise routine forms
// it), to the bit. Also measures how far pow's result lies from the fast
// value, which is what the margin has to cover.
#ifndef KRAKLE_TESTS_PROVE_POWERCHECK_H
#define KRAKLE_TESTS_PROVE_POWERCHECK_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "noise/math/NoiseBits.h"
#include "noise/NoiseConstants.h"
#include "noise/math/PreciseExp2.h"
#include "noise/math/SparseCurve.h"
#include "noise/RenderPath.h"

namespace prove {

struct PowerCounts {
    uint64_t patterns = 0;
    uint64_t scalar_differences = 0;
    uint64_t array_differences = 0;
    uint64_t kernel_differences = 0;  // of the kernel sets' array forms
    uint64_t fallbacks = 0;          // values where pow decided
    uint64_t range_values = 0;       // values in the fast range, -1000 < s < 64
    uint64_t range_fallbacks = 0;    // of these, the ones where pow decided
    uint64_t pow_off_nearest = 0;    // fast range: pow's result is not the double nearest 2^(-s)
    double widest_past_half = 0.0;   // fast range: the largest distance of pow's result past half an ulp, in ulp
    uint32_t widest_pattern = 0;
    double widest_fast_error = 0.0;  // fast range: the largest error of the fast value, in ulp

    void Add(const PowerCounts& other) {
        patterns += other.patterns;
        scalar_differences += other.scalar_differences;
        array_differences += other.array_differences;
        kernel_differences += other.kernel_differences;
        fallbacks += other.fallbacks;
        range_values += other.range_values;
        range_fallbacks += other.range_fallbacks;
        pow_off_nearest += other.pow_off_nearest;
        if (other.widest_past_half > widest_past_half) {
            widest_past_half = other.widest_past_half;
            widest_pattern = other.widest_pattern;
        }
        if (other.widest_fast_error > widest_fast_error) widest_fast_error = other.widest_fast_error;
    }
    uint64_t Differences() const { return scalar_differences + array_differences + kernel_differences; }
};

inline double SparseOfPattern(uint32_t pattern) {
    return static_cast<double>(noise::FloatOf(pattern)) * noise::kSparseScale;
}

// 2^(-s) for -1000 < s < 64 as (sum + rest) * 2^scale to about 2^-70
// relative, in double-double throughout: far more exact than the fast path
// (about 2^-62), so that the distance of pow's result measured against it
// is pow's own and not the fast path's error.
// How far beyond half an ulp pow's result p lies from the exact value of
// 2^(-s), in ulp; 0 where p is the double nearest to it.
inline double DistancePastHalf(double s, double p) {
    const noise::detail::Exp2Parts<double> y = noise::detail::PreciseExp2Minus(s);
    const double power_of_k = noise::AddBits(1.0, y.scale);
    const double p_unscaled = p / power_of_k;
    const double nearest = y.sum + y.rest;
    if (p_unscaled == nearest) return 0.0;
    const double below_nearest = (y.sum - nearest) + y.rest;  // 2^(-s) - nearest, unscaled
    const double ulp = noise::AndBits(nearest, noise::detail::kExponentBits) * 0x1p-52;
    return std::fabs((p_unscaled - nearest) - below_nearest) / ulp - 0.5;
}

// How far the fast path's value lies from the exact one, in ulp of the
// exact value's double: what the margin has to cover beside pow's distance.
inline double FastError(double s) {
    const noise::detail::Exp2Parts<double> exact = noise::detail::PreciseExp2Minus(s);
    const noise::detail::Exp2Parts<double> fast = noise::detail::Exp2Minus(s);
    const double nearest = exact.sum + exact.rest;
    const double ulp = noise::AndBits(nearest, noise::detail::kExponentBits) * 0x1p-52;
    return std::fabs((fast.sum - exact.sum) + (fast.rest - exact.rest)) / ulp;
}

// Checks patterns[0..n) into counts; reports the first differences on stderr
// (at most report_limit of them, counted down).
inline void CheckPatterns(const uint32_t* patterns, size_t n, PowerCounts& counts, int& report_limit) {
    std::vector<double> s(n);
    std::vector<double> f_array(n);
    for (size_t i = 0; i < n; ++i) s[i] = SparseOfPattern(patterns[i]);
    noise::SparseCurveArray(s.data(), f_array.data(), static_cast<int32_t>(n));
    std::vector<std::vector<double>> f_sets;
    for (const noise::KernelSet& set : noise::AllKernelSets()) {
        if (!set.supported) continue;
        f_sets.emplace_back(n);
        set.kernels->sparse_curve_array(s.data(), f_sets.back().data(), static_cast<int32_t>(n));
    }
    for (size_t i = 0; i < n; ++i) {
        const double expected = 1.0 - std::pow(2.0, -s[i]);
        double fast;
        const bool decided = noise::detail::FastSparseCurve(s[i], fast);
        const double scalar = noise::SparseCurve(s[i]);
        ++counts.patterns;
        if (!decided) ++counts.fallbacks;
        const bool scalar_differs = noise::BitsOf(scalar) != noise::BitsOf(expected);
        const bool array_differs = noise::BitsOf(f_array[i]) != noise::BitsOf(expected);
        counts.scalar_differences += scalar_differs ? 1 : 0;
        counts.array_differences += array_differs ? 1 : 0;
        for (const std::vector<double>& f_set : f_sets)
            counts.kernel_differences += noise::BitsOf(f_set[i]) != noise::BitsOf(expected) ? 1 : 0;
        if ((scalar_differs || array_differs) && report_limit > 0) {
            --report_limit;
            std::fprintf(stderr, "difference: pattern 0x%08x s %a: pow gives f %a, SparseCurve %a, SparseCurveArray %a\n",
                         static_cast<unsigned>(patterns[i]), s[i], expected, scalar, f_array[i]);
        }
        if (s[i] > noise::detail::kFastLowest && s[i] < noise::detail::kCurveOne) {
            ++counts.range_values;
            if (!decided) ++counts.range_fallbacks;
            const double past = DistancePastHalf(s[i], std::pow(2.0, -s[i]));
            if (past != 0.0) ++counts.pow_off_nearest;
            const double fast_error = FastError(s[i]);
            if (fast_error > counts.widest_fast_error) counts.widest_fast_error = fast_error;
            if (past > counts.widest_past_half) {
                counts.widest_past_half = past;
                counts.widest_pattern = patterns[i];
            }
        }
    }
}

// Bit patterns that matter whatever the sampling: the zeros, the infinities,
// NaNs with payloads (quiet and signalling), the ends of the float range and
// of its subnormals, and values at the edges of the fast range (s = 64 and
// -1000), where f reaches 1.0 (s = 54), and where pow's result turns
// subnormal (s = 1022) and vanishes (s = 1075).
inline std::vector<uint32_t> SpecialPatterns() {
    std::vector<uint32_t> patterns = {
        0x00000000u, 0x80000000u, 0x7f800000u, 0xff800000u,                 // +-0, +-inf
        0x7fc00000u, 0xffc00000u, 0x7fc00001u, 0x7fe5a5a5u, 0xffffffffu,   // quiet NaNs
        0x7f800001u, 0x7fa5a5a5u, 0xffbfffffu,                              // signalling NaNs
        0x00000001u, 0x007fffffu, 0x00800000u, 0x80000001u, 0x807fffffu,   // subnormals, smallest normal
        0x7f7fffffu, 0xff7fffffu, 0x3f800000u, 0xbf800000u,                 // largest, +-1
    };
    for (float sparse : {6.4f, 5.4f, -100.0f, 102.2f, 107.5f, 0.1f, 1.5f, 15.0f}) {
        const uint32_t pattern = noise::BitsOf(sparse);
        for (uint32_t d = 0; d < 5; ++d) {
            patterns.push_back(pattern + d);
            patterns.push_back(pattern - d);
        }
    }
    return patterns;
}

}  // namespace prove

#endif
