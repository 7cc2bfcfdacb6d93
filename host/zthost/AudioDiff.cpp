/*
 * Measures how far apart two renders are in a single pass. The constructor compares the shapes and
 * fixes the number of channels compared, Add accumulates counts and a sum of squares over
 * successive runs, and Result turns that sum into an RMS on a copy, so more runs may follow it.
 * CompareAudio does the same for two files already in memory.
 */
#include "AudioDiff.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/testhost/Bits.h"

namespace zthost {

double AudioDiff::rms_difference_db() const {
    return rms_difference > 0.0 ? 20.0 * std::log10(rms_difference) : -std::numeric_limits<double>::infinity();
}

bool AudioDiff::Within(std::optional<double> tolerance_db) const {
    if (bit_identical()) return true;
    // Samples that differ only as 0.0 and -0.0 give -inf dB, which passes with any numeric
    // tolerance but not without one.
    if (!tolerance_db || !shape_difference.empty()) return false;
    return rms_difference_db() <= *tolerance_db;
}

AudioComparison::AudioComparison(const AudioShape& a, const AudioShape& b) : m_a(a), m_b(b) {
    std::string& shape = m_diff.shape_difference;
    auto add = [&shape](const std::string& difference) { shape += (shape.empty() ? "" : "; ") + difference; };
    if (a.frames != b.frames)
        add("lengths differ: " + std::to_string(a.frames) + " and " + std::to_string(b.frames) + " frames");
    if (a.rate != b.rate)
        add("sample rates differ: " + std::to_string(a.rate) + " and " + std::to_string(b.rate) + " Hz");
    if (a.channels != b.channels)
        add("channel counts differ: " + std::to_string(a.channels) + " and " + std::to_string(b.channels));
    m_diff.channels_compared = std::max(0, std::min(a.channels, b.channels));
}

void AudioComparison::Add(const float* a, const float* b, int64_t frames) { AddSamples(a, b, frames); }

void AudioComparison::Add(const double* a, const double* b, int64_t frames) { AddSamples(a, b, frames); }

template <typename Sample>
void AudioComparison::AddSamples(const Sample* a, const Sample* b, int64_t frames) {
    const int channels = m_diff.channels_compared;
    for (int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const Sample x = a[f * m_a.channels + c], y = b[f * m_b.channels + c];
            if (BitsOf(x) == BitsOf(y)) continue;
            ++m_diff.samples_differing;
            // frames_compared still holds the earlier runs only: after 4096 frames, f = 10 is
            // frame 4106 of the file.
            if (m_diff.first_differing_frame < 0) m_diff.first_differing_frame = m_diff.frames_compared + f;
            const double d = static_cast<double>(x) - static_cast<double>(y);
            // A non-finite difference would spoil the sum for good, so it only sets a flag. Two
            // NaNs with different bits count as differing but leave the RMS alone.
            if (std::isfinite(d)) m_sum_squares += d * d;
            else if (!(std::isnan(x) && std::isnan(y))) m_infinite = true;
        }
    }
    m_diff.frames_compared += frames;
}

AudioDiff AudioComparison::Result() const {
    AudioDiff diff = m_diff;
    // Equal samples count in the mean too: one difference of 0.1 in 100 stereo frames gives
    // sqrt(0.01 / 200), about 0.0071.
    const int64_t n = diff.frames_compared * diff.channels_compared;
    if (m_infinite) diff.rms_difference = std::numeric_limits<double>::infinity();
    else if (n > 0) diff.rms_difference = std::sqrt(m_sum_squares / static_cast<double>(n));
    return diff;
}

AudioDiff CompareAudio(const AudioData& a, const AudioData& b) {
    AudioComparison comparison({a.rate, a.channels, a.frames}, {b.rate, b.channels, b.frames});
    comparison.Add(a.samples.data(), b.samples.data(), std::min(a.frames, b.frames));
    return comparison.Result();
}

}  // namespace zthost
