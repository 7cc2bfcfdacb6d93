// The null test: how far apart two renders are. Compares two audio files
// sample by sample over the shorter length; lengths, channel counts and
// rates that differ count as a difference of their own.
#ifndef KRAKLE_ZTHOST_AUDIODIFF_H
#define KRAKLE_ZTHOST_AUDIODIFF_H

#include <cstdint>
#include <optional>
#include <string>

#include "AudioFile.h"

namespace zthost {

struct AudioDiff {
    std::string shape_difference;  // e.g. "lengths differ: 48000 and 47999 frames"; empty when alike
    int64_t frames_compared = 0;
    int64_t samples_differing = 0;  // bit patterns that differ
    int64_t first_differing_frame = -1;
    double rms_difference = 0.0;    // infinite when a difference is not finite (NaN against a number)
    bool bit_identical() const { return shape_difference.empty() && samples_differing == 0; }
    // 20 log10 of the RMS difference (full scale 1.0); -inf for none.
    double rms_difference_db() const;
    // Bit-identical without a tolerance; with one, same shape and an RMS
    // difference of at most tolerance_db.
    bool Within(std::optional<double> tolerance_db) const;
};

AudioDiff CompareAudio(const AudioData& a, const AudioData& b);

}  // namespace zthost

#endif
