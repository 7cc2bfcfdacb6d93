// Compiler spellings for the instruction-set dispatch, here alone: whether
// the processor and the OS support AVX2 or AVX-512F (cpuid, and XGETBV for
// the OS saving their registers), the attribute that realigns the stack on entry to the
// AVX2 code, for 32-bit Windows callers whose stack is aligned to 4 only, the
// conventions and inlining of the noise routine's hot functions, the
// thread-local model of the per-thread random state, and WebAssembly's
// barrier that keeps a conversion one instruction.
#ifndef KRAKLE_NOISE_ISAPLATFORM_H
#define KRAKLE_NOISE_ISAPLATFORM_H

#include <cstdint>

#if defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
#include <immintrin.h>
#include <intrin.h>
#define KRAKLE_X86 1
#elif defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <cpuid.h>
#define KRAKLE_X86 1
#else
#define KRAKLE_X86 0
#endif

// x86-64, whose sixteen vector registers (32-bit x86 has eight) the
// baseline kernels' lane type follows.
#if (defined(_MSC_VER) && defined(_M_X64)) || (defined(__GNUC__) && defined(__x86_64__))
#define KRAKLE_X86_64 1
#else
#define KRAKLE_X86_64 0
#endif

#if defined(__GNUC__) && defined(__i386__)
#define KRAKLE_REALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define KRAKLE_REALIGN_STACK
#endif

// The convention of a hot internal entry (the kernels' and the pipeline's):
// its arguments in registers on 32-bit x86, whose default convention passes
// every one on the stack, a store and a load each on every call. GCC: up to
// three integers or pointers in general registers and three doubles in SSE
// registers; MSVC's __vectorcall: two integers and six doubles.
#if defined(__GNUC__) && defined(__i386__)
#define KRAKLE_REGISTER_ARGS __attribute__((regparm(3), sseregparm))
#elif defined(_MSC_VER) && defined(_M_IX86)
#define KRAKLE_REGISTER_ARGS __vectorcall
#else
#define KRAKLE_REGISTER_ARGS
#endif

// A function kept out of its callers, so that a rare or large path does not
// weigh on a short hot one (registers, frame) that calls it.
#if defined(_MSC_VER)
#define KRAKLE_NOINLINE __declspec(noinline)
#elif defined(__GNUC__)
#define KRAKLE_NOINLINE __attribute__((noinline))
#else
#define KRAKLE_NOINLINE
#endif

// A function compiled into each of its callers: a kernel's entry and the
// stages it runs are one function, without a call and a second frame (and
// on 32-bit x86 a second stack realignment) between them.
#if defined(_MSC_VER)
#define KRAKLE_ALWAYS_INLINE __forceinline
#elif defined(__GNUC__)
#define KRAKLE_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define KRAKLE_ALWAYS_INLINE inline
#endif

// Initial-exec TLS for a variable of a library loaded at run time: its slot
// is in the thread's static TLS block, so the first touch on a new thread
// allocates nothing (dynamic TLS is allocated lazily). Not on Windows, whose
// slot is ThreadSlot.cpp's own.
#if defined(__GNUC__) && !defined(_WIN32)
#define KRAKLE_TLS_INITIAL_EXEC __attribute__((tls_model("initial-exec")))
#else
#define KRAKLE_TLS_INITIAL_EXEC
#endif

// WebAssembly SIMD: the vector v as it is, all of its lanes, to the
// optimizer. Clang emits a conversion whose result has zero upper lanes
// (i32x4.trunc_sat_f64x2_s_zero, f32x4.demote_f64x2_zero) as one
// instruction only while those lanes are in use; where only the lower two
// are read it spells the conversion out lane by lane, with branches. An
// empty asm statement that takes and gives v back keeps the instruction.
#if defined(__wasm_simd128__) && defined(__clang__)
#define KRAKLE_WASM_WHOLE_VECTOR(v) __asm__("" : "+r"(v))
#else
#define KRAKLE_WASM_WHOLE_VECTOR(v) static_cast<void>(v)
#endif

namespace platform {

// cpuid leaf 7's EBX, and XCR0 (the register state the OS saves), or 0 where
// the processor or the OS lacks them.
static inline void CpuFeatures(uint32_t& leaf7_ebx, uint64_t& xcr0) noexcept {
    leaf7_ebx = 0;
    xcr0 = 0;
#if KRAKLE_X86
    uint32_t a = 0, b = 0, c = 0, d = 0;
#if defined(_MSC_VER)
    int regs[4];
    __cpuid(regs, 0);
    if (regs[0] < 7) return;
    __cpuid(regs, 1);
    c = static_cast<uint32_t>(regs[2]);
#else
    if (__get_cpuid_max(0, nullptr) < 7) return;
    __get_cpuid(1, &a, &b, &c, &d);
#endif
    const bool osxsave = (c >> 27) & 1u, avx = (c >> 28) & 1u;
    if (!osxsave || !avx) return;
#if defined(_MSC_VER)
    xcr0 = _xgetbv(0);
    __cpuidex(regs, 7, 0);
    leaf7_ebx = static_cast<uint32_t>(regs[1]);
#else
    uint32_t xcr0_low = 0, xcr0_high = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    xcr0 = (uint64_t{xcr0_high} << 32) | xcr0_low;
    __cpuid_count(7, 0, a, b, c, d);
    leaf7_ebx = b;
#endif
#endif
}

// The processor has AVX-512F (and AVX2) and the OS saves the ZMM registers
// and the mask registers as well as the YMM ones.
static inline bool CpuSupportsAvx512() noexcept {
    uint32_t leaf7_ebx = 0;
    uint64_t xcr0 = 0;
    CpuFeatures(leaf7_ebx, xcr0);
    const bool avx2 = (leaf7_ebx >> 5) & 1u, avx512f = (leaf7_ebx >> 16) & 1u;
    return avx2 && avx512f && (xcr0 & 0xE6u) == 0xE6u;  // XMM, YMM, opmask, ZMM0-15 upper halves, ZMM16-31
}

// The processor has AVX2 and the OS saves the YMM registers. Internal
// linkage, like everything the instruction sets' units include.
static inline bool CpuSupportsAvx2() noexcept {
    uint32_t leaf7_ebx = 0;
    uint64_t xcr0 = 0;
    CpuFeatures(leaf7_ebx, xcr0);
    return ((leaf7_ebx >> 5) & 1u) && (xcr0 & 6u) == 6u;  // XMM and YMM state
}

}  // namespace platform

#endif
