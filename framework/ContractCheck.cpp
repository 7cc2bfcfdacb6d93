#include "ContractCheck.h"

#include <atomic>
#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zt {
namespace {

void DefaultContractHandler(const char* expression, const char* source, int line) {
    char message[512];
    std::snprintf(message, sizeof message, "Krakle: contract check failed: \"%s\" in %s, line %d\n",
                  expression, source, line);
    std::fputs(message, stderr);
#if defined(_WIN32)
    OutputDebugStringA(message);
#endif
}

std::atomic<ContractHandler> g_handler{&DefaultContractHandler};

}  // namespace

ContractHandler SetContractHandler(ContractHandler handler) noexcept {
    return g_handler.exchange(handler ? handler : &DefaultContractHandler);
}

void ReportContractFailure(const char* expression, const char* source, int line) noexcept {
    g_handler.load()(expression, source, line);
}

}  // namespace zt
