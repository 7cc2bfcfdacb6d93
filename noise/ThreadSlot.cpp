#include "ThreadSlot.h"

#if defined(_WIN32)
#include <windows.h>
#if defined(_M_IX86) || defined(__i386__)
#include <intrin.h>
#endif

#include <cstdint>

namespace platform {
namespace {

// A Windows TLS slot holds a pointer-sized value per thread, null on new
// threads; TlsGetValue and TlsSetValue never allocate. The slot is taken when
// the library loads, so no process call ever takes the system lock of
// TlsAlloc, and given back when it unloads.
struct TlsSlot {
    const DWORD index = TlsAlloc();
    ~TlsSlot() {
        if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
    }
} g_slot;

DWORD Slot() noexcept { return g_slot.index; }

}  // namespace

#if defined(_M_IX86) || defined(__i386__)
// The first TLS_MINIMUM_AVAILABLE slots live in the thread's environment
// block at fs:[0xE10], one 32-bit word each: what TlsGetValue and
// TlsSetValue read and write for such an index, here without the call into
// kernel32 on every processed block (and without TlsGetValue's
// SetLastError). Other indices go through the functions.
constexpr DWORD kTebTlsSlots = 0xE10;
#endif

uint32_t ReadThreadSlot() noexcept {
    const DWORD slot = Slot();
    if (slot == TLS_OUT_OF_INDEXES) return 0;
#if defined(_M_IX86) || defined(__i386__)
    if (slot < TLS_MINIMUM_AVAILABLE) return static_cast<uint32_t>(__readfsdword(kTebTlsSlots + 4 * slot));
#endif
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(TlsGetValue(slot)));
}

void WriteThreadSlot(uint32_t value) noexcept {
    const DWORD slot = Slot();
    if (slot == TLS_OUT_OF_INDEXES) return;
#if defined(_M_IX86) || defined(__i386__)
    if (slot < TLS_MINIMUM_AVAILABLE) {
        __writefsdword(kTebTlsSlots + 4 * slot, value);
        return;
    }
#endif
    TlsSetValue(slot, reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
}

}  // namespace platform

#else

#include "../boundary/Platform.h"

namespace platform {
namespace {

// Initial-exec TLS lives in the thread's static TLS block, so the first touch
// on a new thread allocates nothing, unlike the lazily allocated dynamic TLS
// of a dlopen()ed library.
ZT_TLS_INITIAL_EXEC thread_local uint32_t t_slot = 0;

}  // namespace

uint32_t ReadThreadSlot() noexcept { return t_slot; }
void WriteThreadSlot(uint32_t value) noexcept { t_slot = value; }

}  // namespace platform

#endif
