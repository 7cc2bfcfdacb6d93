// The output's linear gain factor over time. A new target moves the factor
// there in a straight line over the ramp's length L (20 ms of samples), from
// the factor the last sample had: with C that factor and T the target, the
// k-th sample after the change (k = 1, 2, ...) is scaled by
// C + k * ((T - C) / L) for k < L, and by T from k = L on. Reset puts the
// factor at its target at once (activation). All in doubles, each operation
// rounded on its own: a bounce repeats bit for bit, and the web page's copy
// of this rule gives the same factors.
#ifndef KRAKLE_FORMATS_DAW_LEVELRAMP_H
#define KRAKLE_FORMATS_DAW_LEVELRAMP_H

#include <cstdint>

#include "formats/daw/ShapeLoops.h"

namespace krakle_daw {

class LevelRamp {
public:
    // The ramp's length for a sample rate: round(0.02 * rate) samples, at
    // least 1 (a rate of 0, negative or NaN gives 1), at most 2^24.
    static int32_t LengthFor(double sample_rate) noexcept;

    // Takes effect at the next target.
    void SetLength(int32_t samples) noexcept { m_length = samples < 1 ? 1 : samples; }
    // The factor at target, no ramp.
    void Reset(double target) noexcept;
    // A target that differs from the current one (to the bit) restarts the
    // ramp from the current factor; the same target changes nothing.
    void SetTarget(double target) noexcept;

    double Target() const noexcept { return m_target; }
    bool Steady() const noexcept { return m_done >= m_length; }

    // Scales out[0..count) (and right[0..count) alike, unless null) by the
    // factors of the next count samples, limiting them when limit, and moves
    // the ramp on by count. At a factor of 0 (the ramp's end at a target of
    // 0) the samples are +0.
    void Apply(float* out, float* right, int32_t count, bool limit) noexcept {
        // Steady at a factor of 1 (0 dB, the usual block): the limit alone.
        if (Steady() && m_target == 1.0) {
            if (!limit) return;
            if (out) LimitSamples(out, count);
            if (right) LimitSamples(right, count);
            return;
        }
        ApplyFactors(out, right, count, limit);
    }
    // Moves the ramp on by count samples without touching any.
    void Skip(int32_t count) noexcept;

private:
    // Apply but for the steady factor of 1.
    void ApplyFactors(float* out, float* right, int32_t count, bool limit) noexcept;

    int32_t m_length = 1;
    int32_t m_done = 1;  // samples since the ramp started; m_length or more: steady
    double m_start = 1.0;
    double m_step = 0.0;
    double m_target = 1.0;
};

}  // namespace krakle_daw

#endif
