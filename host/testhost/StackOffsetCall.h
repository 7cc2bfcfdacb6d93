// Calling a process entry the way some 32-bit Windows hosts do: with the
// stack aligned to 4 bytes only, which the Windows ABI allows (32-bit Linux
// requires 16, so code there may rely on it). The compiler spellings for it
// live here alone: a few lines of inline assembly for 32-bit Windows with GCC.
#ifndef KRAKLE_HOST_TESTHOST_STACKOFFSETCALL_H
#define KRAKLE_HOST_TESTHOST_STACKOFFSETCALL_H

#include <cstdint>

#include "boundary/ModuleRecord.h"

namespace testhost {

// Whether CallWithStackOffset can place the stack on this target.
constexpr bool kStackOffsetCalls =
#if defined(_WIN32) && defined(__GNUC__) && defined(__i386__)
    true;
#else
    false;
#endif

// Calls process(object, start, count) with the stack pointer at the call (the
// address of the first argument) at offset mod 16 (0, 4, 8 or 12). Where
// kStackOffsetCalls is false, an ordinary call.
inline void CallWithStackOffset(ZTProcessEntry process, void* object, int32_t start, int32_t count,
                                uint32_t offset) {
#if defined(_WIN32) && defined(__GNUC__) && defined(__i386__)
    // The arguments through one register: memory operands may be addressed
    // from esp, which the code below moves. The three pushes take 12 bytes,
    // so the gap below the 16-byte boundary is (4 - offset) mod 16.
    struct {
        ZTProcessEntry process;
        void* object;
        int32_t start, count;
        uint32_t gap;
    } call = {process, object, start, count, (4u - offset) & 15u};
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "andl $-16, %%esp\n\t"
        "subl 16(%%edi), %%esp\n\t"
        "pushl 12(%%edi)\n\t"
        "pushl 8(%%edi)\n\t"
        "pushl 4(%%edi)\n\t"
        "call *(%%edi)\n\t"
        "movl %%esi, %%esp\n\t"
        :
        : "D"(&call)
        : "esi", "eax", "ecx", "edx", "memory", "cc");
#else
    (void)offset;
    process(object, start, count);
#endif
}

}  // namespace testhost

#endif
