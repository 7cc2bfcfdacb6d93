// The summary of a stream of samples: peak, RMS, exact zeros, and the samples
// a developer must not ship: NaN, infinite, subnormal, beyond ±1 (clips).
// Fed sample by sample, so a render is summed up as it runs.
#ifndef ZTHOST_SAMPLESTATS_H
#define ZTHOST_SAMPLESTATS_H

#include <cstdint>
#include <string>

namespace zthost {

class SampleStats {
public:
    // Samples of 32-bit floats, or of doubles (a 64-bit file's): subnormals,
    // infinities and the digits shown are those of that precision.
    explicit SampleStats(bool double_precision = false) : m_double(double_precision) {}

    void Add(double sample);
    void Add(const float* samples, int64_t count, int stride = 1);
    void Add(const double* samples, int64_t count, int stride = 1);
    bool double_precision() const { return m_double; }
    // A sample value with every digit its precision needs.
    std::string ValueText(double value) const;

    int64_t count() const { return m_count; }
    // Over the finite samples; 0 when there are none.
    double peak() const { return m_peak; }
    double rms() const;
    double min() const { return m_finite ? m_min : 0.0; }
    double max() const { return m_finite ? m_max : 0.0; }
    int64_t zeros() const { return m_zeros; }  // +0 and -0
    double zero_fraction() const;
    int64_t nans() const { return m_nans; }
    int64_t infinities() const { return m_infinities; }
    int64_t subnormals() const { return m_subnormals; }
    int64_t clips() const { return m_clips; }  // finite samples with |x| > 1

    // "frames 48000  peak 10  RMS 0.1234  zeros 0.01%", and the counts of NaN
    // and infinite samples when there are any; "no finite samples" instead
    // of a peak and RMS when none is finite.
    std::string Summary() const;

private:
    bool m_double = false;
    int64_t m_count = 0;
    int64_t m_finite = 0;
    double m_sum_squares = 0.0;
    double m_peak = 0.0;
    double m_min = 0.0;
    double m_max = 0.0;
    int64_t m_zeros = 0;
    int64_t m_nans = 0;
    int64_t m_infinities = 0;
    int64_t m_subnormals = 0;
    int64_t m_clips = 0;
};

}  // namespace zthost

#endif
