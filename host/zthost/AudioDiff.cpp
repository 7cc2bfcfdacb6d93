#include "AudioDiff.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zthost {

double AudioDiff::rms_difference_db() const {
    return rms_difference > 0.0 ? 20.0 * std::log10(rms_difference) : -std::numeric_limits<double>::infinity();
}

bool AudioDiff::Within(std::optional<double> tolerance_db) const {
    if (bit_identical()) return true;
    if (!tolerance_db || !shape_difference.empty()) return false;
    return rms_difference_db() <= *tolerance_db;
}

AudioDiff CompareAudio(const AudioData& a, const AudioData& b) {
    AudioDiff diff;
    if (a.channels != b.channels) {
        diff.shape_difference = "channel counts differ: " + std::to_string(a.channels) + " and " +
                                std::to_string(b.channels);
        return diff;
    }
    if (a.rate != b.rate)
        diff.shape_difference = "sample rates differ: " + std::to_string(a.rate) + " and " + std::to_string(b.rate) + " Hz";
    if (a.frames != b.frames)
        diff.shape_difference = "lengths differ: " + std::to_string(a.frames) + " and " +
                                std::to_string(b.frames) + " frames";
    diff.frames_compared = std::min(a.frames, b.frames);
    double sum_squares = 0.0;
    bool infinite = false;
    const int64_t n = diff.frames_compared * a.channels;
    for (int64_t i = 0; i < n; ++i) {
        const float x = a.samples[static_cast<size_t>(i)], y = b.samples[static_cast<size_t>(i)];
        uint32_t bx, by;
        std::memcpy(&bx, &x, sizeof bx);
        std::memcpy(&by, &y, sizeof by);
        if (bx == by) continue;
        ++diff.samples_differing;
        if (diff.first_differing_frame < 0) diff.first_differing_frame = i / a.channels;
        const double d = static_cast<double>(x) - static_cast<double>(y);
        if (std::isfinite(d)) sum_squares += d * d; else if (!(std::isnan(x) && std::isnan(y))) infinite = true;
    }
    if (infinite) diff.rms_difference = std::numeric_limits<double>::infinity();
    else if (n > 0) diff.rms_difference = std::sqrt(sum_squares / static_cast<double>(n));
    return diff;
}

}  // namespace zthost
