// Runs one check the way ztvalidate's child does: on a fresh thread, with its own
// generator from the run's seed, the module's stderr collected.
#ifndef ZTVALIDATE_CHECKRUNNER_H
#define ZTVALIDATE_CHECKRUNNER_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/validate/Checks.h"

namespace ztvalidate {

// What the module wrote to stderr during a check, sorted.
struct StderrLines {
    long provoked_reports = 0;            // contract reports answering calls made against the rules on purpose
    std::string first_provoked;
    std::vector<std::string> reports;     // contract reports the check did not provoke
    std::vector<std::string> others;      // anything else
};

struct CheckResult {
    bool passed = false;
    int warnings = 0;     // a passed check with warnings says WARN
    bool skipped = false;  // without warnings, SKIP: nothing measured
    std::string summary;  // why it failed, or what it did
    StderrLines stderr_lines;
    // "PASS name: summary", "WARN name: summary", "SKIP name: why" or "FAIL name: summary",
    // with what the module wrote to stderr: the provoked contract reports
    // counted as such, the rest (each kind a warning) counted with the first.
    std::string Line(const char* name) const;
};

CheckResult RunCheck(const Check& check, const testhost::PluginLibrary& library, const ModuleInfo& info, uint64_t seed,
                     ContractReportCount contract_reports = nullptr);

}  // namespace ztvalidate

#endif
