#include "host/validate/CrashReport.h"

#if defined(_WIN32)
#include <windows.h>

#include <csignal>
#endif

namespace ztvalidate {

#if defined(_WIN32) && !ZTVALIDATE_SANITIZED
namespace {

const ReportChannel* g_channel = nullptr;

// "crash " and the description, then the process ends with code. Runs on
// whatever stack is left (a stack overflow's): no allocation, no formatting
// library.
void ReportAndEnd(const char* what, unsigned long code, bool hex) {
    char line[64] = "crash ";
    int length = 6;
    for (const char* c = what; *c && length < 40; ++c) line[length++] = *c;
    if (hex) {
        line[length++] = '0';
        line[length++] = 'x';
        for (int shift = 28; shift >= 0; shift -= 4) line[length++] = "0123456789ABCDEF"[(code >> shift) & 0xF];
    }
    line[length++] = '\n';
    if (g_channel) g_channel->SendRaw(line, static_cast<unsigned long>(length));
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
}

LONG WINAPI OnException(EXCEPTION_POINTERS* info) {
    ReportAndEnd("", info->ExceptionRecord->ExceptionCode, true);
    return EXCEPTION_EXECUTE_HANDLER;
}

void OnAbort(int) { ReportAndEnd("SIGABRT", 3, false); }

}  // namespace

void ReportCrashesTo(const ReportChannel& channel) {
    g_channel = &channel;
    // No dialog box and no debugger for a crash: the parent reports it.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(&OnException);
    std::signal(SIGABRT, &OnAbort);
}

#else

void ReportCrashesTo(const ReportChannel&) {}

#endif

}  // namespace ztvalidate
