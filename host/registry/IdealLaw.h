// The distribution a module's output samples follow in theory for constant
// inputs, for drawing over a histogram of what it really gave.
#ifndef HOST_REGISTRY_IDEALLAW_H
#define HOST_REGISTRY_IDEALLAW_H

#include <string>

namespace registry {

class IdealLaw {
public:
    virtual ~IdealLaw() = default;
    // The share of the samples expected in (low, high].
    virtual double Probability(double low, double high) const = 0;
    // The density at y.
    virtual double Density(double y) const = 0;
    // The samples lie within [-Bound(), Bound()].
    virtual double Bound() const = 0;
    // What a plot's legend calls it, e.g. "truncated Cauchy (h = 1.23)".
    virtual std::string Name() const = 0;
};

}  // namespace registry

#endif
