/*
 * Sums up samples in running totals, so memory stays constant whatever the length. The array
 * overloads feed Add(double), which sorts out NaN and infinite samples before updating the totals;
 * rms(), zero_fraction() and Summary() work their figures out from these when asked.
 */
#include "SampleStats.h"

#include <cmath>
#include <cstdio>

#include "NumberText.h"

namespace zthost {

void SampleStats::Add(double sample) {
    ++m_count;
    // Classified in the stream's own precision: 1e-40 is subnormal as a float but normal as a
    // double.
    switch (m_double ? std::fpclassify(sample) : std::fpclassify(static_cast<float>(sample))) {
    case FP_NAN: ++m_nans; return;
    case FP_INFINITE: ++m_infinities; return;
    case FP_ZERO: ++m_zeros; break;
    case FP_SUBNORMAL: ++m_subnormals; break;
    default: break;
    }
    const double x = sample;
    // m_finite is still the old count here, so the first finite sample sets both bounds; otherwise
    // a stream of positive samples would keep a minimum of 0.
    if (m_finite == 0 || x < m_min) m_min = x;
    if (m_finite == 0 || x > m_max) m_max = x;
    ++m_finite;
    m_sum_squares += x * x;
    if (std::fabs(x) > m_peak) m_peak = std::fabs(x);
    if (std::fabs(x) > 1.0) ++m_clips;
}

void SampleStats::Add(const float* samples, int64_t count, int stride) {
    // count is the samples of one channel, not of the whole interleaved array.
    for (int64_t i = 0; i < count; ++i) Add(static_cast<double>(samples[i * stride]));
}

void SampleStats::Add(const double* samples, int64_t count, int stride) {
    for (int64_t i = 0; i < count; ++i) Add(samples[i * stride]);
}

std::string SampleStats::ValueText(double value) const {
    return m_double ? DoubleText(value) : FloatText(static_cast<float>(value));
}

double SampleStats::rms() const {
    return m_finite ? std::sqrt(m_sum_squares / static_cast<double>(m_finite)) : 0.0;
}

double SampleStats::zero_fraction() const {
    // Divides by all samples, while rms() divides by the finite ones: 0, 0, 1, NaN gives 0.5 here
    // and an RMS of about 0.577.
    return m_count ? static_cast<double>(m_zeros) / static_cast<double>(m_count) : 0.0;
}

std::string SampleStats::Summary() const {
    char text[200];
    if (m_count > 0 && m_finite == 0) {
        // No peak or RMS to give: 0 would read as silence.
        std::snprintf(text, sizeof text, "frames %lld  no finite samples  NaN %lld  infinite %lld",
                      static_cast<long long>(m_count), static_cast<long long>(m_nans),
                      static_cast<long long>(m_infinities));
        return text;
    }
    // The peak is a sample: all the digits that tell it from its neighbours.
    std::snprintf(text, sizeof text, "frames %lld  peak %s  RMS %.6g  zeros %.4g%%",
                  static_cast<long long>(m_count), ValueText(m_peak).c_str(), rms(),
                  100.0 * zero_fraction());
    std::string summary = text;
    if (m_nans + m_infinities > 0) {
        std::snprintf(text, sizeof text, "  NaN %lld  infinite %lld (peak and RMS of the finite samples)",
                      static_cast<long long>(m_nans), static_cast<long long>(m_infinities));
        summary += text;
    }
    return summary;
}

}  // namespace zthost
