// One 32-bit value per thread, zero on every new thread, that can be read and
// written without allocating or locking, also from a library loaded at run
// time. Its Windows spelling is in ThreadSlot.cpp, with the in-place access
// of 32-bit Windows below; the TLS model attribute comes from
// IsaPlatform.h.
//
// On 32-bit Windows the slot is one of the 64 in the thread environment block
// (at fs:0xE10) for every process that has not used them all up: there it is
// read and written in place, inline, a block's one load and one store; else
// through kernel32.
//   Domain: any thread, any 32-bit value; the library loaded (the slot is
//     taken then).
//   Result: ReadThreadSlot and WriteThreadSlot in place are TlsGetValue and
//     TlsSetValue of the library's slot (ReadThreadSlotByCall,
//     WriteThreadSlotByCall): the same word, 0 on a new thread.
//   Proof: tests/fastpath/LookupFormsTest.cpp,
//     ThreadSlot.InPlaceIsTheSystemsSlot (win32: a write either way read
//     back the other way, on a fresh thread); the random state on top of it:
//     tests/NoiseTest.cpp,
//     NoiseSamples.RandomSequenceStartsAtOneOnEveryThreadAndSkipsEmptyCalls.
#ifndef KRAKLE_NOISE_THREADSLOT_H
#define KRAKLE_NOISE_THREADSLOT_H

#include <cstdint>

#include "noise/platform/IsaPlatform.h"

#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define KRAKLE_THREAD_SLOT_IN_TEB 1
#if defined(_MSC_VER)
#include <intrin.h>
#endif
#endif

namespace platform {

#if defined(KRAKLE_THREAD_SLOT_IN_TEB)

// The slot's offset in the thread environment block, or 0 where it has none
// there (then the calls below); set when the library loads.
extern const uint32_t g_thread_slot_offset;
uint32_t ReadThreadSlotByCall() noexcept;
void WriteThreadSlotByCall(uint32_t value) noexcept;

inline uint32_t ReadThreadSlot() noexcept {
    const uint32_t offset = g_thread_slot_offset;
    if (offset == 0) return ReadThreadSlotByCall();
#if defined(_MSC_VER)
    return static_cast<uint32_t>(__readfsdword(offset));
#else
    uint32_t value;
    __asm__ volatile("movl %%fs:(%1), %0" : "=r"(value) : "r"(offset));
    return value;
#endif
}

inline void WriteThreadSlot(uint32_t value) noexcept {
    const uint32_t offset = g_thread_slot_offset;
    if (offset == 0) return WriteThreadSlotByCall(value);
#if defined(_MSC_VER)
    __writefsdword(offset, value);
#else
    __asm__ volatile("movl %0, %%fs:(%1)" : : "r"(value), "r"(offset));
#endif
}

#elif defined(_WIN32)

uint32_t ReadThreadSlot() noexcept;
void WriteThreadSlot(uint32_t value) noexcept;

#else

// Initial-exec TLS lives in the thread's static TLS block, so the first
// touch on a new thread allocates nothing, unlike the lazily allocated
// dynamic TLS of a dlopen()ed library. Read and written inline: a block's
// one load and one store, as on 32-bit Windows. __thread (GCC and Clang,
// every compiler outside Windows), not thread_local: a thread_local
// defined in another unit is reached through a test for its initialiser
// on every use.
extern KRAKLE_TLS_INITIAL_EXEC __thread uint32_t t_thread_slot;
inline uint32_t ReadThreadSlot() noexcept { return t_thread_slot; }
inline void WriteThreadSlot(uint32_t value) noexcept { t_thread_slot = value; }

#endif

}  // namespace platform

#endif
