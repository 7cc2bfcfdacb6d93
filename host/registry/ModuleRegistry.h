// What the host side knows about particular modules, keyed by the identifier
// getModuleProperties reports: the one place that knows any module by name.
// The tools treat a module the registry does not know with every generic
// check and plot, and one it knows with its model and ideal law besides.
#ifndef HOST_REGISTRY_MODULEREGISTRY_H
#define HOST_REGISTRY_MODULEREGISTRY_H

#include <memory>
#include <string>
#include <vector>

#include "host/registry/IdealLaw.h"
#include "host/registry/ModuleModel.h"

namespace registry {

struct KnownModule {
    std::string identifier;
    // Built on this framework: a pin description writes only the fields the
    // pin has (flags, reserved and absent texts keep what the host left), and
    // a linked-in copy reports contract breaks by the framework's rules.
    bool framework = false;
    // Its independent model; null when it has none.
    const ModuleModel* model = nullptr;
    // Its ideal law: the input pins it depends on, by name, and the law for
    // their constant values (in that order); null when it has none or when
    // the values give no law.
    std::vector<std::string> law_inputs;
    std::unique_ptr<IdealLaw> (*ideal_law)(const std::vector<double>& constants) = nullptr;
};

// The entry for identifier; null for a module the registry does not know.
const KnownModule* FindKnownModule(const std::string& identifier);

// The ideal law of a known module for the constant values of its law's pins,
// given as (name, value) pairs of the module's inputs; null when the module
// has no law, a pin of the law is missing or not constant, or the values
// give none.
std::unique_ptr<IdealLaw> IdealLawFor(const std::string& identifier,
                                      const std::vector<std::pair<std::string, double>>& constants);

}  // namespace registry

#endif
