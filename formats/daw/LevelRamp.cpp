/*
 * Keeps a gain line as start, step and samples done, so blocks of varying sizes continue one ramp.
 * SetTarget starts a line; ApplyFactors and Skip advance the same count, so the ramp keeps its
 * timing even when no samples are scaled. Once the count reaches the length, the target itself is
 * used, free of the line's rounding.
 */
#include "formats/daw/LevelRamp.h"

#include "formats/daw/ShapeLoops.h"
#include "noise/math/NoiseBits.h"

namespace krakle_daw {

int32_t LevelRamp::LengthFor(double sample_rate) noexcept {
    const double samples = 0.02 * sample_rate + 0.5;
    // Written negated so that NaN also lands here; 48000 gives 960.5, cut to 960.
    if (!(samples >= 1.0)) return 1;
    if (samples >= 16777216.0) return 16777216;
    return static_cast<int32_t>(samples);
}

void LevelRamp::Reset(double target) noexcept {
    m_target = target;
    m_start = target;
    m_step = 0.0;
    m_done = m_length;
}

void LevelRamp::SetTarget(double target) noexcept {
    if (noise::BitsOf(target) == noise::BitsOf(m_target)) return;
    // Read before the fields change: with length 4, two samples into 1 to 0, this is 0.5.
    const double current = Steady() ? m_target : m_start + static_cast<double>(m_done) * m_step;
    m_start = current;
    m_step = (target - current) / static_cast<double>(m_length);
    m_target = target;
    m_done = 0;
}

void LevelRamp::ApplyFactors(float* out, float* right, int32_t count, bool limit) noexcept {
    int32_t done = 0;
    if (!Steady() && count > 0) {
        // Samples k = m_done + 1 ... while k < m_length take the line.
        const int32_t left = m_length - 1 - m_done;
        // With length 960, 950 done and 64 samples, 9 take the line and 55 the target.
        const int32_t ramped = left < count ? left : count;
        if (ramped > 0) {
            if (out) RampSamples(out, ramped, m_start, m_step, m_done + 1, limit);
            if (right) RampSamples(right, ramped, m_start, m_step, m_done + 1, limit);
        }
        done = ramped;
        m_done += ramped;
        if (done < count) m_done = m_length;  // the L-th sample and on: the target
    }
    const int32_t rest = count - done;
    if (rest <= 0) return;
    float* const channels[2] = {out, right};
    for (float* channel : channels) {
        if (!channel) continue;
        if (m_target == 0.0) {
            // Silence (the bypass): +0, whatever the samples were, NaN included.
            for (int32_t i = done; i < count; ++i) channel[i] = 0.0f;
        } else if (m_target != 1.0) {
            ScaleSamples(channel + done, rest, m_target, limit);
        } else if (limit) {
            LimitSamples(channel + done, rest);
        }
    }
}

void LevelRamp::Skip(int32_t count) noexcept {
    if (count <= 0 || Steady()) return;
    // Comparing with the remainder avoids overflow in m_done + count.
    m_done = count >= m_length - m_done ? m_length : m_done + count;
}

}  // namespace krakle_daw
