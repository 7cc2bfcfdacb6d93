/*
 * Carries out one check and turns its outcome into a printable verdict. RunCheck runs the check on
 * a fresh thread while stderr is captured, sorts the captured lines by kind, then takes the
 * verdict from the findings the check left in its context. CheckResult::Line renders that result
 * as the text the child sends after "end".
 */
#include "host/validate/CheckRunner.h"

#include "host/testhost/FreshThread.h"
#include "host/validate/StderrCapture.h"

namespace ztvalidate {

std::string CheckResult::Line(const char* name) const {
    // The first match wins: a failure hides warnings, and warnings hide a skip, so a skipped check
    // during which the module wrote to stderr unprovoked says WARN.
    std::string line = std::string(!passed ? "FAIL " : warnings ? "WARN " : skipped ? "SKIP " : "PASS ") + name + ": " + summary;
    auto lines = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); };
    if (!stderr_lines.reports.empty())
        line += " [" + std::to_string(stderr_lines.reports.size()) +
                " contract reports the validator did not provoke, the first: \"" + stderr_lines.reports.front() +
                "\"]";
    if (!stderr_lines.others.empty())
        line += " [the module wrote " + lines(stderr_lines.others.size()) + " to stderr, the first: \"" +
                stderr_lines.others.front() + "\"]";
    if (stderr_lines.provoked_reports)
        line += " (" + std::to_string(stderr_lines.provoked_reports) +
                " contract reports answered the validator's deliberately invalid calls, as they should; the first: \"" +
                stderr_lines.first_provoked + "\")";
    return line;
}

CheckResult RunCheck(const Check& check, const testhost::PluginLibrary& library, const ModuleInfo& info, uint64_t seed,
                     ContractReportCount contract_reports) {
    CheckContext context{library, info, CheckRandom(seed, check.name), Findings(), contract_reports};
    CheckResult result;
    {
        StderrCapture capture;
        OnFreshThread([&] { check.run(context); });
        // Each unprovoked kind later adds one warning however many lines it has: three reports and
        // five other lines add 2, provoked reports none.
        for (const StderrCapture::Captured& line : capture.Stop()) {
            StderrLines& lines = result.stderr_lines;
            if (!IsContractReport(line.text)) {
                lines.others.push_back(line.text);
            } else if (line.provoked) {
                // The count is 0 only at the first provoked line, so later ones raise it without
                // replacing the kept text.
                if (!lines.provoked_reports++) lines.first_provoked = line.text;
            } else {
                lines.reports.push_back(line.text);
            }
        }
    }
    result.passed = context.findings.ok();
    result.skipped = context.findings.skipped();
    // What the module wrote on its own is a warning: a host shows it nobody,
    // and a contract report nobody provoked is a broken rule.
    result.warnings = context.findings.warnings() + !result.stderr_lines.reports.empty() +
                      !result.stderr_lines.others.empty();
    result.summary = context.findings.Summary();
    // A check that recorded no text is reported with its description from the table.
    if (result.summary.empty()) result.summary = check.summary;
    return result;
}

}  // namespace ztvalidate
