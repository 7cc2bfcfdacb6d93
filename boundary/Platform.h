/* Platform glue for the plug-in boundary: the calling convention of every
 * entry that crosses it, the export marker, and the compile-time layout check.
 * The spellings the host-visible headers need are here; code that must reach
 * the operating system itself (the thread slot, the contract report, loading
 * a library in the test host, the load notification) keeps its few
 * platform lines beside the code that needs them. */
#ifndef KRAKLE_BOUNDARY_PLATFORM_H
#define KRAKLE_BOUNDARY_PLATFORM_H

#if defined(_WIN32)
/* The host is a 32-bit Windows program: cdecl, caller pops the arguments. */
#define ZT_CDECL __cdecl
/* Exports are listed in the module's .def file; nothing needs __declspec(dllexport). */
#define ZT_EXPORT
#elif defined(__GNUC__)
#define ZT_CDECL
#define ZT_EXPORT __attribute__((visibility("default")))
#else
#define ZT_CDECL
#define ZT_EXPORT
#endif

#ifdef __cplusplus
#define ZT_EXTERN_C_BEGIN extern "C" {
#define ZT_EXTERN_C_END }
#define ZT_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#define ZT_NOEXCEPT noexcept
#else
#define ZT_EXTERN_C_BEGIN
#define ZT_EXTERN_C_END
#define ZT_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#define ZT_NOEXCEPT
#endif

/* True when pointers are 32 bits wide: the host's own layout, checked exactly. */
#if defined(_WIN64) || defined(__LP64__) || defined(_LP64)
#define ZT_POINTER_BITS 64
#else
#define ZT_POINTER_BITS 32
#endif

#endif
