#include "host/validate/CrashReport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace ztvalidate {
namespace {

std::atomic<const char*> g_check{"(start-up)"};

#if !ZTVALIDATE_SANITIZED
void WriteCrashLine(const char* what) {
    char line[256];
    std::snprintf(line, sizeof line, "FAIL %s: the module crashed (%s)\n", g_check.load(), what);
#if defined(_WIN32)
    std::fputs(line, stdout);
    std::fflush(stdout);
#else
    // Only async-signal-safe calls from here on.
    if (::write(1, line, std::strlen(line)) < 0) return;
#endif
}

#if defined(_WIN32)
LONG WINAPI OnException(EXCEPTION_POINTERS* info) {
    char what[64];
    std::snprintf(what, sizeof what, "exception 0x%08lX", info->ExceptionRecord->ExceptionCode);
    WriteCrashLine(what);
    std::_Exit(3);
}
#else
void OnSignal(int signal_number) {
    WriteCrashLine(signal_number == SIGSEGV ? "SIGSEGV"
                   : signal_number == SIGBUS ? "SIGBUS"
                   : signal_number == SIGFPE ? "SIGFPE"
                   : signal_number == SIGILL ? "SIGILL"
                                             : "SIGABRT");
    _exit(3);
}
#endif
#endif

void Install() {
#if !ZTVALIDATE_SANITIZED
#if defined(_WIN32)
    SetUnhandledExceptionFilter(&OnException);
#else
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &OnSignal;
    for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal_number, &action, nullptr);
#endif
#endif
}

}  // namespace

void ReportCrashesAs(const char* check_name) {
    static const bool installed = (Install(), true);
    (void)installed;
    g_check.store(check_name);
}

}  // namespace ztvalidate
