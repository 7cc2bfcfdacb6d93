// Contract checks: a caller's obligation tested at run time. A failed check is
// reported with its expression text as written, the source that states it and
// the line; when the report returns, execution goes on after the check.
#ifndef KRAKLE_FRAMEWORK_CONTRACTCHECK_H
#define KRAKLE_FRAMEWORK_CONTRACTCHECK_H

namespace zt {

// Receives every failed check. Called on the thread that broke the contract;
// must not throw.
using ContractHandler = void (*)(const char* expression, const char* source, int line);

// Installs a handler (null restores the default) and returns the previous one.
// The default writes one line to stderr, and to the debugger on Windows:
// NAME: contract check failed: "EXPRESSION" in SOURCE, line LINE.
ContractHandler SetContractHandler(ContractHandler handler) noexcept;

// Names the module whose reports the default handler writes: the display
// name getModuleProperties gives (ZT_MODULE_EXPORTS sets it when the library
// loads). Name must live as long as the library; null or empty leaves the
// reports unnamed.
void SetContractModuleName(const char* name) noexcept;
// The name set last; "" when none was.
const char* ContractModuleName() noexcept;

// Reports one failed check through the installed handler.
void ReportContractFailure(const char* expression, const char* source, int line) noexcept;

// Tests cond; reports it when false. Returns cond, so a caller with no sound
// way to go on can take the neutral path.
inline bool CheckContract(bool cond, const char* expression, const char* source,
                          int line) noexcept {
    if (!cond) ReportContractFailure(expression, source, line);
    return cond;
}

}  // namespace zt

// ZT_CONTRACT(source, expression): source names the class that states the
// contract ("ZTModule_base", "ZTPin"). Evaluates to the expression's truth.
#define ZT_CONTRACT(source, expr) ::zt::CheckContract(static_cast<bool>(expr), #expr, source, __LINE__)

// ZT_CONTRACT_AT(source, line, expression): the same, reported with a fixed
// line, for checks whose line number is part of the report a host's
// developers know them by, wherever they sit in our source.
#define ZT_CONTRACT_AT(source, line, expr) ::zt::CheckContract(static_cast<bool>(expr), #expr, source, line)

#endif
