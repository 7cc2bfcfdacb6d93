/*
 * Routes each failed check to a replaceable handler; the handler and the module name are atomics,
 * so either can be swapped while another thread reports.
 */
#include "ContractCheck.h"

#include <atomic>
#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zt {
namespace {

// Constant-initialized, so a name set by another source file's static constructor is not
// overwritten later.
std::atomic<const char*> g_module_name{""};

void DefaultContractHandler(const char* expression, const char* source, int line) {
    char message[512];
    const char* name = g_module_name.load();
    // A report longer than 511 characters is cut, losing its newline.
    std::snprintf(message, sizeof message, "%s%scontract check failed: \"%s\" in %s, line %d\n", name,
                  *name ? ": " : "", expression, source, line);
    std::fputs(message, stderr);
#if defined(_WIN32)
    OutputDebugStringA(message);
#endif
}

std::atomic<ContractHandler> g_handler{&DefaultContractHandler};

}  // namespace

ContractHandler SetContractHandler(ContractHandler handler) noexcept {
    // Null is never stored, so ReportContractFailure calls the handler without a test.
    return g_handler.exchange(handler ? handler : &DefaultContractHandler);
}

void SetContractModuleName(const char* name) noexcept { g_module_name.store(name ? name : ""); }

const char* ContractModuleName() noexcept { return g_module_name.load(); }

void ReportContractFailure(const char* expression, const char* source, int line) noexcept {
    g_handler.load()(expression, source, line);
}

}  // namespace zt
