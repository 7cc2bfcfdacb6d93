// The distribution a module's output samples follow in theory for constant
// inputs, for drawing over a histogram of what it really gave.
#ifndef HOST_REGISTRY_IDEALLAW_H
#define HOST_REGISTRY_IDEALLAW_H

#include <optional>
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
    // The largest |sample| the module itself can give at these settings,
    // where the registry knows it: a module's arithmetic (its lookup tables,
    // say) can end its samples short of Bound() or past it. Nothing when not known.
    virtual std::optional<double> ModulePeak() const { return std::nullopt; }
    // What a plot's legend calls it, e.g. "truncated Cauchy (h = 1.23)".
    virtual std::string Name() const = 0;
};

}  // namespace registry

#endif
