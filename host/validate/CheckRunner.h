// Runs one check the way ztvalidate's child does: on a fresh thread, with its own
// generator from the run's seed, the module's stderr collected.
#ifndef ZTVALIDATE_CHECKRUNNER_H
#define ZTVALIDATE_CHECKRUNNER_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/validate/Checks.h"

namespace ztvalidate {

struct CheckResult {
    bool passed = false;
    int warnings = 0;                       // a passed check with warnings says WARN
    std::string summary;                    // why it failed, or what it did
    std::vector<std::string> stderr_lines;  // what the module wrote meanwhile
    // "PASS name: summary", "WARN name: summary" or "FAIL name: summary",
    // with the stderr count.
    std::string Line(const char* name) const;
};

CheckResult RunCheck(const Check& check, const testhost::PluginLibrary& library, const ModuleInfo& info, uint64_t seed,
                     ContractReportCount contract_reports = nullptr);

}  // namespace ztvalidate

#endif
