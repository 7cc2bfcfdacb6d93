// The Windows load notification. Loading sets the loading thread's FPU to
// 53-bit (double) precision, so x87 code in the host or the C runtime rounds
// like the SSE2 double arithmetic of the noise routine; every reason is
// accepted.
#if defined(_WIN32)
#include <float.h>
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) _controlfp(_PC_53, _MCW_PC);
    return TRUE;
}
#endif
