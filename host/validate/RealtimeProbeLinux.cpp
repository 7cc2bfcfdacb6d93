// Linux, uninstrumented: the probe reads the counters the interposers keep
// (RealtimeInterposers.c); operator new and delete are replaced here so the
// C++ heap is counted whichever allocator libstdc++ would have used.
#include <cstdlib>
#include <new>

#include "host/validate/RealtimeCounters.h"
#include "host/validate/RealtimeProbe.h"

namespace ztvalidate {

// Constructing a probe clears the shared record zt_realtime_thread_counters and arms it; Stop
// disarms it and copies the figures into a RealtimeCounts. The probe object holds no state of its
// own, so a second probe made before the first stops would wipe the first one's counts. The
// operator new and delete replacements further down turn C++ heap use into malloc, aligned_alloc
// and free calls.
const char* RealtimeProbeScope() { return "allocations, lock operations and system calls"; }

bool RealtimeProbeSeesLinkedCode() { return true; }

RealtimeProbe::RealtimeProbe() {
    zt_realtime_thread_counters = zt_realtime_counters{};
    // Armed only after the reset, so that counting starts from zero.
    zt_realtime_thread_counters.armed = 1;
}

RealtimeProbe::~RealtimeProbe() { zt_realtime_thread_counters.armed = 0; }

RealtimeCounts RealtimeProbe::Stop() {
    zt_realtime_counters& c = zt_realtime_thread_counters;
    // Disarmed before the copy; the record keeps its figures until the next probe clears it.
    c.armed = 0;
    RealtimeCounts counts;
    counts.allocations = c.allocations;
    counts.frees = c.frees;
    counts.locks = c.locks;
    counts.system_calls = c.system_calls;
    counts.first_call = c.first_call;
    return counts;
}

}  // namespace ztvalidate

namespace {

void* Allocate(std::size_t size) {
    for (;;) {
        // malloc(0) may return null, which would read as a failure here, so size 0 asks for one
        // byte.
        if (void* p = std::malloc(size ? size : 1)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        // A handler that returns may have freed memory, so malloc is tried again.
        handler();
    }
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    const std::size_t align = static_cast<std::size_t>(alignment);
    // aligned_alloc is given a multiple of the alignment: size 20 with align 16 becomes (20 + 15)
    // / 16 * 16 = 32.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded ? rounded : align)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Bypasses Allocate, whose throw would end the program inside a noexcept function; failure comes
// back as null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
// free suits every form of delete here, because each new above takes its memory from malloc or
// aligned_alloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
