// The null test: how far apart two renders are. Compares two audio files
// sample by sample over the shorter length and the channels both have;
// lengths, channel counts and rates that differ count as a difference of
// their own, each named.
#ifndef ZTHOST_AUDIODIFF_H
#define ZTHOST_AUDIODIFF_H

#include <cstdint>
#include <optional>
#include <string>

#include "AudioFile.h"

namespace zthost {

struct AudioDiff {
    // e.g. "lengths differ: 48000 and 47999 frames; sample rates differ: ..."; empty when alike
    std::string shape_difference;
    int64_t frames_compared = 0;
    int channels_compared = 0;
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

struct AudioShape {
    int rate = 0;
    int channels = 0;
    int64_t frames = 0;
};

// The comparison fed a run of frames at a time, so that files of any length
// are compared in bounded memory.
class AudioComparison {
public:
    AudioComparison(const AudioShape& a, const AudioShape& b);
    // frames frames of each file, interleaved in its own channel count: as
    // 32-bit floats, or as doubles, compared to the bit of a double (for
    // files a float does not hold exactly: 64-bit float, 32-bit PCM).
    void Add(const float* a, const float* b, int64_t frames);
    void Add(const double* a, const double* b, int64_t frames);
    AudioDiff Result() const;

private:
    template <typename Sample>
    void AddSamples(const Sample* a, const Sample* b, int64_t frames);

    AudioShape m_a, m_b;
    AudioDiff m_diff;
    double m_sum_squares = 0.0;
    bool m_infinite = false;
};

AudioDiff CompareAudio(const AudioData& a, const AudioData& b);

}  // namespace zthost

#endif
