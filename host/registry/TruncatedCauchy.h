// A Cauchy distribution of scale h centred on 0, truncated to [-range, range]:
// the law the noise module's samples follow with exact tangents in place of
// its lookup tables.
#ifndef HOST_REGISTRY_TRUNCATEDCAUCHY_H
#define HOST_REGISTRY_TRUNCATEDCAUCHY_H

#include <optional>
#include <string>

#include "host/registry/IdealLaw.h"

namespace registry {

class TruncatedCauchy : public IdealLaw {
public:
    TruncatedCauchy(double scale, double range) : m_scale(scale), m_range(range) {}

    // The law for constant Gain, Range and Sparse: h = gain * cot(f * pi/2),
    // f = 1 - 2^(-10 * sparse). Nothing when the settings give no such law
    // (gain or range not positive, h not finite and positive) or silence
    // (range / h so small that the module outputs zeros).
    static std::optional<TruncatedCauchy> ForNoiseSettings(double gain, double range, double sparse);

    double scale() const { return m_scale; }
    double range() const { return m_range; }
    // P(sample <= y): 1/2 + atan(y/h) / (2 atan(range/h)), clamped to [0, 1].
    double Cdf(double y) const;
    double Density(double y) const override;
    // P(low < sample <= high).
    double Probability(double low, double high) const override { return Cdf(high) - Cdf(low); }
    double Bound() const override { return m_range; }
    std::string Name() const override;

private:
    double m_scale;
    double m_range;
};

}  // namespace registry

#endif
