#include "noise/math/GlibcPower.h"

#include <limits>

#include "noise/NoiseConstants.h"
#include "noise/math/NoiseBits.h"
#include "noise/math/PreciseExp2.h"
#include "noise/tables/GlibcPowerExceptions.h"

namespace noise {

PowerExceptionTable GlibcPowerExceptions() noexcept {
    using namespace glibc_power;
    return {kStride, kCheckpointPatterns, kCheckpointOffsets, kCheckpointCount, kSteps, kExceptionCount};
}

bool IsPowerException(const PowerExceptionTable& table, uint32_t pattern) noexcept {
    if (table.checkpoints <= 0 || pattern < table.checkpoint_patterns[0]) return false;
    // The last checkpoint at or below pattern.
    int32_t low = 0;
    int32_t high = table.checkpoints - 1;
    while (low < high) {
        const int32_t mid = low + (high - low + 1) / 2;
        if (table.checkpoint_patterns[mid] <= pattern) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    uint32_t at = table.checkpoint_patterns[low];
    int32_t offset = static_cast<int32_t>(table.checkpoint_offsets[low]);
    int32_t index = low * table.stride;
    const int32_t end = index + table.stride < table.exceptions ? index + table.stride : table.exceptions - 1;
    while (at < pattern && index < end) {
        uint32_t step = table.steps[offset++];
        if (step == 0) {
            step = (static_cast<uint32_t>(table.steps[offset]) << 16) | table.steps[offset + 1];
            offset += 2;
        }
        at += step;
        ++index;
    }
    return at == pattern;
}

namespace {

// Where the other neighbour is taken: never, always, or at table's exceptions.
enum class Flip { NEVER, ALWAYS, AT_EXCEPTIONS };

double RuleWith(double s, Flip flip, const PowerExceptionTable* table) noexcept {
    if (s != s) {
        // glibc's pow(2, y) for a NaN y returns 2 + y: y quieted, and y is -s.
        return DoubleOf((BitsOf(s) ^ kDoubleSignBit) | 0x0008000000000000u);
    }
    if (s >= 64.0) return 1.0;
    if (s <= -1024.0) return -std::numeric_limits<double>::infinity();
    // Below the precise form's domain, 2^(-s) is 2^(-(s + 128)) * 2^128: s +
    // 128 is exact there (both in [512, 1024) in magnitude), and so is the
    // scaling of a normal double by a power of two that keeps it finite.
    const bool low = s <= -1000.0;
    const detail::Exp2Parts<double> y = detail::PreciseExp2Minus(low ? s + 128.0 : s);
    double nearest = y.sum + y.rest;
    const double beyond = (y.sum - nearest) + y.rest;  // the exact value past nearest
    bool other = flip == Flip::ALWAYS;
    if (flip == Flip::AT_EXCEPTIONS) {
        // glibc's result lies at most 2^-7.26 ulp past half an ulp from the
        // exact value over every float Sparse pattern (scripts/prove-power.sh
        // measures it), so only within 2^-6 ulp of a midpoint can it be the
        // other neighbour; farther out the table need not be read.
        // PreciseExp2Minus's own error is far below that.
        const double ulp = AndBits(nearest, detail::kExponentBits) * 0x1p-52;
        if (Magnitude(beyond) > (0.5 - 0x1p-6) * ulp) {
            // s is ten times a float exactly when the float nearest s / 10 gives s back.
            const float sparse = static_cast<float>(s / kSparseScale);
            other = static_cast<double>(sparse) * kSparseScale == s && IsPowerException(*table, BitsOf(sparse));
        }
    }
    if (other) {
        // The other neighbour of the exact value: one ulp toward it.
        const uint64_t bits = BitsOf(nearest);
        nearest = DoubleOf(beyond > 0.0 ? bits + 1 : bits - 1);
    }
    double p = AddBits(nearest, y.scale);
    if (low) p *= 0x1p128;
    return 1.0 - p;
}

}  // namespace

double GlibcSparseCurveRule(double s, bool flip) noexcept {
    return RuleWith(s, flip ? Flip::ALWAYS : Flip::NEVER, nullptr);
}

double GlibcSparseCurve(double s, const PowerExceptionTable& table) noexcept {
    return RuleWith(s, Flip::AT_EXCEPTIONS, &table);
}

}  // namespace noise
