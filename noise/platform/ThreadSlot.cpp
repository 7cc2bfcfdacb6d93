#include "noise/platform/ThreadSlot.h"

#if defined(_WIN32)
#include <windows.h>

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

uint32_t SlotValue(DWORD slot) noexcept {
    return slot == TLS_OUT_OF_INDEXES ? 0 : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(TlsGetValue(slot)));
}

void SetSlotValue(DWORD slot, uint32_t value) noexcept {
    if (slot != TLS_OUT_OF_INDEXES) TlsSetValue(slot, reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
}

}  // namespace

#if defined(KRAKLE_THREAD_SLOT_IN_TEB)
// The first TLS_MINIMUM_AVAILABLE slots live in the thread's environment
// block at fs:[0xE10], one 32-bit word each: what TlsGetValue and
// TlsSetValue read and write for such an index, here without the call into
// kernel32 on every processed block (and without TlsGetValue's
// SetLastError). Other indices go through the functions. Initialised after
// g_slot, defined above in this unit; 0 until then, which takes the calls.
constexpr DWORD kTebTlsSlots = 0xE10;
extern const uint32_t g_thread_slot_offset =
    g_slot.index < TLS_MINIMUM_AVAILABLE ? static_cast<uint32_t>(kTebTlsSlots + 4 * g_slot.index) : 0;

uint32_t ReadThreadSlotByCall() noexcept { return SlotValue(Slot()); }
void WriteThreadSlotByCall(uint32_t value) noexcept { SetSlotValue(Slot(), value); }
#else
uint32_t ReadThreadSlot() noexcept { return SlotValue(Slot()); }
void WriteThreadSlot(uint32_t value) noexcept { SetSlotValue(Slot(), value); }
#endif

}  // namespace platform

#else

namespace platform {

KRAKLE_TLS_INITIAL_EXEC __thread uint32_t t_thread_slot = 0;

}  // namespace platform

#endif
