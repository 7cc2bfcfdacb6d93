/*
 * Looks up known modules by identifier and builds the ideal law for one from named constants. The
 * table is built on first use and then stays unchanged, so the pointers handed out remain valid.
 */
#include "host/registry/ModuleRegistry.h"

#include <algorithm>

#include "host/registry/KrakleEntry.h"

namespace registry {
namespace {

const std::vector<KnownModule>& Entries() {
    static const std::vector<KnownModule> entries = [] {
        std::vector<KnownModule> list;
        list.push_back(KrakleEntry());
        return list;
    }();
    return entries;
}

}  // namespace

const KnownModule* FindKnownModule(const std::string& identifier) {
    for (const KnownModule& entry : Entries())
        if (entry.identifier == identifier) return &entry;
    return nullptr;
}

std::unique_ptr<IdealLaw> IdealLawFor(const std::string& identifier,
                                      const std::vector<std::pair<std::string, double>>& constants) {
    const KnownModule* known = FindKnownModule(identifier);
    if (!known || !known->ideal_law) return nullptr;
    std::vector<double> values;
    // Values are collected in the order of law_inputs, because the law's maker reads them by
    // position; the caller's constants may come in any order, and extra ones are ignored.
    for (const std::string& pin : known->law_inputs) {
        const auto found = std::find_if(constants.begin(), constants.end(),
                                        [&](const std::pair<std::string, double>& c) { return c.first == pin; });
        // One missing input means no law at all.
        if (found == constants.end()) return nullptr;
        values.push_back(found->second);
    }
    return known->ideal_law(values);
}

}  // namespace registry
