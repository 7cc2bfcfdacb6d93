/*
 * Derives the scale of a truncated Cauchy law from noise settings and evaluates its distribution,
 * density and label in closed form.
 */
#include "host/registry/TruncatedCauchy.h"

#include <cmath>
#include <cstdio>

namespace registry {

namespace {
const double kPi = 3.14159265358979323846;
// Below this Range / h the module's arctangent lookup yields 0: silence.
const double kSilentRatio = 0.012706204317510128;
}  // namespace

std::optional<TruncatedCauchy> TruncatedCauchy::ForNoiseSettings(double gain, double range, double sparse) {
    // Written as !(x > 0.0) so that a NaN gain or range is refused along with zero and negative
    // ones.
    if (!(gain > 0.0) || !(range > 0.0) || !std::isfinite(sparse)) return std::nullopt;
    const double f = 1.0 - std::pow(2.0, -10.0 * sparse);
    // A sparse of 0.1 gives f = 0.5 and tan(pi/4) = 1, so h equals gain; a sparse of 0 gives an
    // infinite h, refused below.
    const double h = gain / std::tan(f * kPi / 2.0);
    if (!std::isfinite(h) || !(h > 0.0) || range / h < kSilentRatio) return std::nullopt;
    return TruncatedCauchy(h, range);
}

double TruncatedCauchy::Cdf(double y) const {
    if (y <= -m_range) return 0.0;
    if (y >= m_range) return 1.0;
    return 0.5 + std::atan(y / m_scale) / (2.0 * std::atan(m_range / m_scale));
}

double TruncatedCauchy::Density(double y) const {
    if (y < -m_range || y > m_range) return 0.0;
    return m_scale / (2.0 * std::atan(m_range / m_scale) * (m_scale * m_scale + y * y));
}

std::string TruncatedCauchy::Name() const {
    char text[64];
    std::snprintf(text, sizeof text, "truncated Cauchy (h = %.4g)", m_scale);
    return text;
}

}  // namespace registry
