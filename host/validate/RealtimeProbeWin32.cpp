// Windows: the probe (and the heap meter) patch the import tables of every loaded plug-in
// (*.ztp), so each call the plug-in makes to the C runtime's heap and output
// entries and to kernel32's heap, lock, wait, sleep, TLS-slot and file entries
// runs through a counting hook first. The plug-in links its C++ runtime and
// thread library in, so their locks reach kernel32 through the same table.
// Patched once, when the first probe is made (the plug-in is loaded by then).
#include <windows.h>
#include <tlhelp32.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/validate/HeapMeter.h"
#include "host/validate/RealtimeHookCounts.h"
#include "host/validate/RealtimeProbe.h"

namespace ztvalidate {
namespace {

// Short names for the hooks below. kFree is the kind of call; the table index of free is therefore
// called kFreeEntry.
constexpr RealtimeCall kAllocation = RealtimeCall::kAllocation;
constexpr RealtimeCall kFree = RealtimeCall::kFree;
constexpr RealtimeCall kLock = RealtimeCall::kLock;
constexpr RealtimeCall kSystemCall = RealtimeCall::kSystemCall;

// Does nothing on a thread without an armed probe, so the hooks can stay in place between probes.
void Count(RealtimeCall kind, const char* name) { CountRealtimeCall(kind, name); }

// One hooked entry: its import name, the hook, and the real entry it replaced.
struct Hook {
    // Compared exactly with the name in the import table, so it carries the C runtime's underscore
    // where there is one, as in "_write".
    const char* name;
    void* hook;
    // Null until PatchImports replaces an import of this name. A hook is reached through a
    // replaced import, so real is set by the time the hook needs it.
    void* real;
};

// F must repeat the signature and calling convention of the entry, since nothing checks it against
// the stored address.
template <class F>
F Real(Hook& hook) {
    F f;
    std::memcpy(&f, &hook.real, sizeof f);
    return f;
}

// Indexes g_hooks, and has to keep the order of the table in FillHooks: kHeapAlloc is 11, and
// "HeapAlloc" is row 11 there, counted from 0. An entry added to one but not at the same place in
// the other makes the hooks after it call the wrong real entry.
enum HookIndex {
    kMalloc, kCalloc, kRealloc, kFreeEntry, kAlignedMalloc, kFwrite, kFputs, kPuts, kVfprintf, kFprintf, kWrite,
    kHeapAlloc, kHeapReAlloc, kHeapFree, kVirtualAlloc, kVirtualFree, kLocalAlloc, kGlobalAlloc,
    kEnterCriticalSection, kTryEnterCriticalSection, kAcquireSRWLockExclusive, kAcquireSRWLockShared,
    kWaitForSingleObject, kWaitForSingleObjectEx, kWaitForMultipleObjects, kSleep, kSleepEx, kSwitchToThread,
    kTlsAlloc, kWriteFile, kOutputDebugStringA, kCreateEventA, kCreateEventW, kCreateMutexA, kCreateMutexW,
    kCreateSemaphoreA, kCreateSemaphoreW, kHookCount
};
Hook g_hooks[kHookCount];  // filled by FillHooks before any patch

// The size of a block of the plug-in's C runtime: that runtime's own _msize,
// found beside the malloc the plug-in imports.
size_t BlockSize(void* p) {
    using Msize = size_t(__cdecl*)(void*);
    // Looked up on the first call and kept. An _msize of another C runtime would not know this
    // runtime's blocks.
    static const Msize msize = [] {
        HMODULE runtime = nullptr;
        Msize found = nullptr;
        // The flags make the call take an address inside the module in place of a name, and add no
        // reference that would have to be released.
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCSTR>(g_hooks[kMalloc].real), &runtime)) {
            FARPROC entry = GetProcAddress(runtime, "_msize");
            std::memcpy(&found, &entry, sizeof found);
        }
        return found;
    }();
    // Where no _msize was found the size is 0: the block is still counted, but adds no bytes.
    return msize && p ? msize(p) : 0;
}
// Returns p so that a hook can meter and return in one expression. Null, a failed allocation, is
// not metered.
void* Allocated(void* p) {
    if (p && HeapMeterArmed()) CountHeapAllocated(static_cast<int64_t>(BlockSize(p)));
    return p;
}
// Must be called while the block is still allocated, because its size is read here.
void Freeing(void* p) {
    if (p && HeapMeterArmed()) CountHeapFreed(static_cast<int64_t>(BlockSize(p)));
}
// HeapSize needs the heap the block came from, so the hooks hand on the handle the plug-in passed.
void HeapAllocated(HANDLE heap, LPVOID p) {
    if (p && HeapMeterArmed()) CountHeapAllocated(static_cast<int64_t>(HeapSize(heap, 0, p)));
}
void HeapFreeing(HANDLE heap, LPVOID p) {
    if (p && HeapMeterArmed()) CountHeapFreed(static_cast<int64_t>(HeapSize(heap, 0, p)));
}

// Count feeds the probe before the real call, and Allocated feeds the heap meter after it, when
// there is a block to measure. A C runtime DLL that calls HeapAlloc does so through its own import
// table, which is not patched, so one malloc is not counted a second time there.
void* __cdecl HookMalloc(size_t n) { Count(kAllocation, "malloc"); return Allocated(Real<void*(__cdecl*)(size_t)>(g_hooks[kMalloc])(n)); }
void* __cdecl HookCalloc(size_t a, size_t b) { Count(kAllocation, "calloc"); return Allocated(Real<void*(__cdecl*)(size_t, size_t)>(g_hooks[kCalloc])(a, b)); }
// The probe sees one allocation. The meter sees the old block freed and the new one allocated:
// going from 100 to 250 bytes adds 100 freed and 250 allocated, a net 150. Null for a nonzero n
// means that the old block is still there, and nothing is metered.
void* __cdecl HookRealloc(void* p, size_t n) {
    Count(kAllocation, "realloc");
    // Measured before the call, since p may be gone after it; skipped without an armed meter, when
    // CountHeapFreed ignores the value anyway.
    const size_t old_size = p && HeapMeterArmed() ? BlockSize(p) : 0;
    void* moved = Real<void*(__cdecl*)(void*, size_t)>(g_hooks[kRealloc])(p, n);
    if (p && (moved || n == 0)) CountHeapFreed(static_cast<int64_t>(old_size));
    return Allocated(moved);
}
// Null is passed on but not counted. Freeing comes before the real free, while the size can still
// be read.
void __cdecl HookFree(void* p) { if (p) Count(kFree, "free"); Freeing(p); Real<void(__cdecl*)(void*)>(g_hooks[kFreeEntry])(p); }
// Only the probe counts this one: _msize does not apply to blocks of _aligned_malloc, so the heap
// meter leaves them out.
void* __cdecl HookAlignedMalloc(size_t n, size_t a) { Count(kAllocation, "_aligned_malloc"); return Real<void*(__cdecl*)(size_t, size_t)>(g_hooks[kAlignedMalloc])(n, a); }
size_t __cdecl HookFwrite(const void* d, size_t s, size_t n, FILE* f) { Count(kSystemCall, "fwrite"); return Real<size_t(__cdecl*)(const void*, size_t, size_t, FILE*)>(g_hooks[kFwrite])(d, s, n, f); }
int __cdecl HookFputs(const char* t, FILE* f) { Count(kSystemCall, "fputs"); return Real<int(__cdecl*)(const char*, FILE*)>(g_hooks[kFputs])(t, f); }
int __cdecl HookPuts(const char* t) { Count(kSystemCall, "puts"); return Real<int(__cdecl*)(const char*)>(g_hooks[kPuts])(t); }
int __cdecl HookVfprintf(FILE* f, const char* format, va_list args) { Count(kSystemCall, "vfprintf"); return std::vfprintf(f, format, args); }
int __cdecl HookFprintf(FILE* f, const char* format, ...) {
    Count(kSystemCall, "fprintf");
    va_list args;
    va_start(args, format);
    // Variadic arguments can be handed on only as a va_list, so this calls vfprintf instead of
    // fprintf.
    const int n = std::vfprintf(f, format, args);
    va_end(args);
    return n;
}
int __cdecl HookWrite(int fd, const void* d, unsigned n) { Count(kSystemCall, "_write"); return Real<int(__cdecl*)(int, const void*, unsigned)>(g_hooks[kWrite])(fd, d, n); }

LPVOID WINAPI HookHeapAlloc(HANDLE h, DWORD f, SIZE_T n) {
    Count(kAllocation, "HeapAlloc");
    LPVOID p = Real<LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T)>(g_hooks[kHeapAlloc])(h, f, n);
    HeapAllocated(h, p);
    return p;
}
// The old block is metered as freed before the call, because it may move. Growing from 100 to 300
// bytes adds 100 freed and 300 allocated. On failure the same 100 bytes are added back as
// allocated, so the net is 0, though the meter's numbers of frees and allocations each rise by
// one.
LPVOID WINAPI HookHeapReAlloc(HANDLE h, DWORD f, LPVOID p, SIZE_T n) {
    Count(kAllocation, "HeapReAlloc");
    HeapFreeing(h, p);
    LPVOID moved = Real<LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T)>(g_hooks[kHeapReAlloc])(h, f, p, n);
    // A failed reallocation keeps the block.
    HeapAllocated(h, moved ? moved : p);
    return moved;
}
BOOL WINAPI HookHeapFree(HANDLE h, DWORD f, LPVOID p) {
    Count(kFree, "HeapFree");
    // Before the real call, after which HeapSize could no longer be asked about p.
    HeapFreeing(h, p);
    return Real<BOOL(WINAPI*)(HANDLE, DWORD, LPVOID)>(g_hooks[kHeapFree])(h, f, p);
}
// This hook and the three after it feed the probe alone; their memory does not enter the heap
// meter's bytes.
LPVOID WINAPI HookVirtualAlloc(LPVOID a, SIZE_T n, DWORD t, DWORD p) { Count(kAllocation, "VirtualAlloc"); return Real<LPVOID(WINAPI*)(LPVOID, SIZE_T, DWORD, DWORD)>(g_hooks[kVirtualAlloc])(a, n, t, p); }
BOOL WINAPI HookVirtualFree(LPVOID a, SIZE_T n, DWORD t) { Count(kFree, "VirtualFree"); return Real<BOOL(WINAPI*)(LPVOID, SIZE_T, DWORD)>(g_hooks[kVirtualFree])(a, n, t); }
HLOCAL WINAPI HookLocalAlloc(UINT f, SIZE_T n) { Count(kAllocation, "LocalAlloc"); return Real<HLOCAL(WINAPI*)(UINT, SIZE_T)>(g_hooks[kLocalAlloc])(f, n); }
HGLOBAL WINAPI HookGlobalAlloc(UINT f, SIZE_T n) { Count(kAllocation, "GlobalAlloc"); return Real<HGLOBAL(WINAPI*)(UINT, SIZE_T)>(g_hooks[kGlobalAlloc])(f, n); }
// Counted before the real call, which may block. The Try form below counts even when it does not
// get the section.
void WINAPI HookEnterCriticalSection(LPCRITICAL_SECTION s) { Count(kLock, "EnterCriticalSection"); Real<void(WINAPI*)(LPCRITICAL_SECTION)>(g_hooks[kEnterCriticalSection])(s); }
BOOL WINAPI HookTryEnterCriticalSection(LPCRITICAL_SECTION s) { Count(kLock, "TryEnterCriticalSection"); return Real<BOOL(WINAPI*)(LPCRITICAL_SECTION)>(g_hooks[kTryEnterCriticalSection])(s); }
void WINAPI HookAcquireSRWLockExclusive(PSRWLOCK l) { Count(kLock, "AcquireSRWLockExclusive"); Real<void(WINAPI*)(PSRWLOCK)>(g_hooks[kAcquireSRWLockExclusive])(l); }
void WINAPI HookAcquireSRWLockShared(PSRWLOCK l) { Count(kLock, "AcquireSRWLockShared"); Real<void(WINAPI*)(PSRWLOCK)>(g_hooks[kAcquireSRWLockShared])(l); }
// The waits count as locks whatever kind of object the handle names, and also with a timeout of 0.
DWORD WINAPI HookWaitForSingleObject(HANDLE h, DWORD t) { Count(kLock, "WaitForSingleObject"); return Real<DWORD(WINAPI*)(HANDLE, DWORD)>(g_hooks[kWaitForSingleObject])(h, t); }
DWORD WINAPI HookWaitForSingleObjectEx(HANDLE h, DWORD t, BOOL a) { Count(kLock, "WaitForSingleObjectEx"); return Real<DWORD(WINAPI*)(HANDLE, DWORD, BOOL)>(g_hooks[kWaitForSingleObjectEx])(h, t, a); }
DWORD WINAPI HookWaitForMultipleObjects(DWORD n, const HANDLE* h, BOOL all, DWORD t) { Count(kLock, "WaitForMultipleObjects"); return Real<DWORD(WINAPI*)(DWORD, const HANDLE*, BOOL, DWORD)>(g_hooks[kWaitForMultipleObjects])(n, h, all, t); }
void WINAPI HookSleep(DWORD ms) { Count(kSystemCall, "Sleep"); Real<void(WINAPI*)(DWORD)>(g_hooks[kSleep])(ms); }
DWORD WINAPI HookSleepEx(DWORD ms, BOOL a) { Count(kSystemCall, "SleepEx"); return Real<DWORD(WINAPI*)(DWORD, BOOL)>(g_hooks[kSleepEx])(ms, a); }
BOOL WINAPI HookSwitchToThread() { Count(kSystemCall, "SwitchToThread"); return Real<BOOL(WINAPI*)()>(g_hooks[kSwitchToThread])(); }
// Shows a thread-local slot that a plug-in creates only when it is first needed, inside the
// measured call.
DWORD WINAPI HookTlsAlloc() { Count(kSystemCall, "TlsAlloc"); return Real<DWORD(WINAPI*)()>(g_hooks[kTlsAlloc])(); }
BOOL WINAPI HookWriteFile(HANDLE h, LPCVOID d, DWORD n, LPDWORD w, LPOVERLAPPED o) { Count(kSystemCall, "WriteFile"); return Real<BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED)>(g_hooks[kWriteFile])(h, d, n, w, o); }
void WINAPI HookOutputDebugStringA(LPCSTR t) { Count(kSystemCall, "OutputDebugStringA"); Real<void(WINAPI*)(LPCSTR)>(g_hooks[kOutputDebugStringA])(t); }
// Creating an event, mutex or semaphore counts as a system call, while waiting on one counts as a
// lock.
HANDLE WINAPI HookCreateEventA(LPSECURITY_ATTRIBUTES s, BOOL m, BOOL i, LPCSTR n) { Count(kSystemCall, "CreateEventA"); return Real<HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCSTR)>(g_hooks[kCreateEventA])(s, m, i, n); }
HANDLE WINAPI HookCreateEventW(LPSECURITY_ATTRIBUTES s, BOOL m, BOOL i, LPCWSTR n) { Count(kSystemCall, "CreateEventW"); return Real<HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCWSTR)>(g_hooks[kCreateEventW])(s, m, i, n); }
HANDLE WINAPI HookCreateMutexA(LPSECURITY_ATTRIBUTES s, BOOL o, LPCSTR n) { Count(kSystemCall, "CreateMutexA"); return Real<HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR)>(g_hooks[kCreateMutexA])(s, o, n); }
HANDLE WINAPI HookCreateMutexW(LPSECURITY_ATTRIBUTES s, BOOL o, LPCWSTR n) { Count(kSystemCall, "CreateMutexW"); return Real<HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR)>(g_hooks[kCreateMutexW])(s, o, n); }
HANDLE WINAPI HookCreateSemaphoreA(LPSECURITY_ATTRIBUTES s, LONG i, LONG m, LPCSTR n) { Count(kSystemCall, "CreateSemaphoreA"); return Real<HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LONG, LONG, LPCSTR)>(g_hooks[kCreateSemaphoreA])(s, i, m, n); }
HANDLE WINAPI HookCreateSemaphoreW(LPSECURITY_ATTRIBUTES s, LONG i, LONG m, LPCWSTR n) { Count(kSystemCall, "CreateSemaphoreW"); return Real<HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LONG, LONG, LPCWSTR)>(g_hooks[kCreateSemaphoreW])(s, i, m, n); }

// The reverse of Real: turns a hook into the plain pointer that the table holds.
template <class F>
void* Address(F f) {
    void* p;
    std::memcpy(&p, &f, sizeof p);
    return p;
}

void FillHooks() {
    // The rows follow HookIndex one for one. real starts null and is filled in when an import is
    // patched.
    const Hook hooks[kHookCount] = {
    {"malloc", Address(&HookMalloc), nullptr}, {"calloc", Address(&HookCalloc), nullptr},
    {"realloc", Address(&HookRealloc), nullptr}, {"free", Address(&HookFree), nullptr},
    {"_aligned_malloc", Address(&HookAlignedMalloc), nullptr}, {"fwrite", Address(&HookFwrite), nullptr},
    {"fputs", Address(&HookFputs), nullptr}, {"puts", Address(&HookPuts), nullptr},
    {"vfprintf", Address(&HookVfprintf), nullptr}, {"fprintf", Address(&HookFprintf), nullptr},
    {"_write", Address(&HookWrite), nullptr}, {"HeapAlloc", Address(&HookHeapAlloc), nullptr},
    {"HeapReAlloc", Address(&HookHeapReAlloc), nullptr}, {"HeapFree", Address(&HookHeapFree), nullptr},
    {"VirtualAlloc", Address(&HookVirtualAlloc), nullptr}, {"VirtualFree", Address(&HookVirtualFree), nullptr},
    {"LocalAlloc", Address(&HookLocalAlloc), nullptr}, {"GlobalAlloc", Address(&HookGlobalAlloc), nullptr},
    {"EnterCriticalSection", Address(&HookEnterCriticalSection), nullptr},
    {"TryEnterCriticalSection", Address(&HookTryEnterCriticalSection), nullptr},
    {"AcquireSRWLockExclusive", Address(&HookAcquireSRWLockExclusive), nullptr},
    {"AcquireSRWLockShared", Address(&HookAcquireSRWLockShared), nullptr},
    {"WaitForSingleObject", Address(&HookWaitForSingleObject), nullptr},
    {"WaitForSingleObjectEx", Address(&HookWaitForSingleObjectEx), nullptr},
    {"WaitForMultipleObjects", Address(&HookWaitForMultipleObjects), nullptr}, {"Sleep", Address(&HookSleep), nullptr},
    {"SleepEx", Address(&HookSleepEx), nullptr}, {"SwitchToThread", Address(&HookSwitchToThread), nullptr},
    {"TlsAlloc", Address(&HookTlsAlloc), nullptr}, {"WriteFile", Address(&HookWriteFile), nullptr},
    {"OutputDebugStringA", Address(&HookOutputDebugStringA), nullptr},
    {"CreateEventA", Address(&HookCreateEventA), nullptr}, {"CreateEventW", Address(&HookCreateEventW), nullptr},
    {"CreateMutexA", Address(&HookCreateMutexA), nullptr}, {"CreateMutexW", Address(&HookCreateMutexW), nullptr},
    {"CreateSemaphoreA", Address(&HookCreateSemaphoreA), nullptr},
    {"CreateSemaphoreW", Address(&HookCreateSemaphoreW), nullptr},
};
    // Sets every real back to null, so it must run before the first import is patched; afterwards
    // the hooks would lose the entries they forward to.
    for (int i = 0; i < kHookCount; ++i) g_hooks[i] = hooks[i];
}

// Points every import of module that names a hooked entry at its hook.
int PatchImports(HMODULE module) {
    // A module handle is the address the module is loaded at, and the offsets in its headers and
    // import tables count from there.
    auto* base = reinterpret_cast<unsigned char*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A module without an import table has nothing to patch.
    if (!directory.VirtualAddress) return 0;
    int patched = 0;
    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); import->Name;
         ++import) {
        // After loading, the slots of FirstThunk hold addresses, so the names can be read only
        // through OriginalFirstThunk. Without it the imports cannot be matched, and the whole DLL
        // is passed over.
        if (!import->OriginalFirstThunk) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        // Both arrays list the same imports in the same order, so they advance together; a zero
        // entry ends them.
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const char* name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
            for (Hook& hook : g_hooks) {
                if (std::strcmp(hook.name, name) != 0) continue;
                DWORD old;
                // The slot may lie in a read-only page. If it cannot be made writable, the import
                // stays as it was and its calls go uncounted.
                if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) break;
                // Saved before the slot is overwritten: once the hook is in place, a call may come
                // through it and need the real entry.
                hook.real = reinterpret_cast<void*>(slots->u1.Function);
                slots->u1.Function = reinterpret_cast<decltype(slots->u1.Function)>(hook.hook);
                // Puts the page's protection back; the last argument is required, and its value is
                // not used again.
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
                ++patched;
                break;
            }
        }
    }
    return patched;
}

bool EndsWithZtp(const char* path) {
    const std::size_t n = std::strlen(path);
    // The length test comes first because n is unsigned: for a path of 3 characters n - 4 would
    // wrap round. The case does not matter, so "SYNTH.ZTP" matches too.
    return n >= 4 && _stricmp(path + n - 4, ".ztp") == 0;
}

void PatchLoadedPlugins() {
    // A local static is initialised once, even when several threads arrive together. The result is
    // kept whatever it is: a failed snapshot is not tried again, and a plug-in loaded later is not
    // patched.
    static const bool patched = [] {
        // PatchImports compares names with this table, so it has to be filled first.
        FillHooks();
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
        if (snapshot == INVALID_HANDLE_VALUE) return false;
        MODULEENTRY32 entry;
        // Module32First fails unless the structure's size is set beforehand.
        entry.dwSize = sizeof entry;
        for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry))
            if (EndsWithZtp(entry.szExePath)) PatchImports(entry.hModule);
        CloseHandle(snapshot);
        return true;
    }();
    (void)patched;
}

}  // namespace

const char* RealtimeProbeScope() {
    return "allocations, lock operations and system calls a plug-in imports (import-table hooks)";
}

// Only .ztp modules are patched, so an allocation made by the validator itself does not show;
// ProbeSeesAllocations asks this before it tries one.
bool RealtimeProbeSeesLinkedCode() { return false; }

const char* HeapMeterScope() {
    return "the C runtime's malloc family and HeapAlloc a plug-in imports (import-table hooks, _msize, HeapSize)";
}

// Called for each probe and meter, but only the first call does the patching.
void PrepareRealtimeHooks() { PatchLoadedPlugins(); }

}  // namespace ztvalidate
