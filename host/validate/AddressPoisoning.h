// Marks memory the module must not touch during a call. Active when the
// build is instrumented with AddressSanitizer (ZTVALIDATE_ASAN, set by the
// build), a no-op otherwise. Poisoning works on 8-byte granules: a region
// that starts inside a granule is poisoned from the next granule on, so a read
// just before the run may go unnoticed; a read just past it never does.
#ifndef ZTVALIDATE_ADDRESSPOISONING_H
#define ZTVALIDATE_ADDRESSPOISONING_H

#include <cstddef>

#if ZTVALIDATE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace ztvalidate {

inline void PoisonRegion(const void* address, std::size_t bytes) {
#if ZTVALIDATE_ASAN
    __asan_poison_memory_region(address, bytes);
#else
    (void)address;
    (void)bytes;
#endif
}

inline void UnpoisonRegion(const void* address, std::size_t bytes) {
#if ZTVALIDATE_ASAN
    __asan_unpoison_memory_region(address, bytes);
#else
    (void)address;
    (void)bytes;
#endif
}

}  // namespace ztvalidate

#endif
