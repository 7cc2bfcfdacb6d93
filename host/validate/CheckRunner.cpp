/*
 * Runs one check on a fresh thread while stderr is captured, then turns the findings left in its
 * context into a verdict, a summary and a printable line.
 */
#include "host/validate/CheckRunner.h"

#include "host/testhost/FreshThread.h"
#include "host/validate/StderrCapture.h"

namespace ztvalidate {

std::string CheckResult::Line(const char* name) const {
    // Failure outranks warnings: a failed check with two warnings still reads FAIL.
    std::string line = std::string(!passed ? "FAIL " : warnings ? "WARN " : "PASS ") + name + ": " + summary;
    if (!stderr_lines.empty())
        line += " [the module wrote " + std::to_string(stderr_lines.size()) + " lines to stderr, the first: \"" +
                stderr_lines.front() + "\"]";
    return line;
}

CheckResult RunCheck(const Check& check, const testhost::PluginLibrary& library, const ModuleInfo& info, uint64_t seed,
                     ContractReportCount contract_reports) {
    CheckContext context{library, info, CheckRandom(seed, check.name), Findings(), contract_reports};
    CheckResult result;
    {
        // Capturing encloses the whole thread, so output from creating and destroying the module's
        // objects is collected too.
        StderrCapture capture;
        OnFreshThread([&] { check.run(context); });
        result.stderr_lines = capture.Stop();
    }
    result.passed = context.findings.ok();
    result.warnings = context.findings.warnings();
    result.summary = context.findings.Summary();
    if (result.summary.empty()) result.summary = check.summary;
    return result;
}

}  // namespace ztvalidate
