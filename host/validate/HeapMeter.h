// Counts, on the calling thread, the heap bytes allocated and freed while a
// meter is armed: what the memory check weighs a module's objects with.
// Sizes are the allocator's own for each block (malloc_usable_size on Linux,
// the C runtime's _msize and HeapSize on Windows, the sanitizer's allocated
// size), so a block counts the same when freed as when allocated. The same
// interposers and hooks as the real-time probe's (RealtimeProbe.h) see the
// calls; HeapMeterScope says what they see, or nothing.
#ifndef ZTVALIDATE_HEAPMETER_H
#define ZTVALIDATE_HEAPMETER_H

#include <cstdint>

namespace ztvalidate {

struct HeapCounts {
    int64_t allocated_bytes = 0;
    int64_t freed_bytes = 0;
    int64_t allocations = 0;
    int64_t frees = 0;

    int64_t held_bytes() const { return allocated_bytes - freed_bytes; }
    int64_t held_blocks() const { return allocations - frees; }
    HeapCounts& operator+=(const HeapCounts& other) {
        allocated_bytes += other.allocated_bytes;
        freed_bytes += other.freed_bytes;
        allocations += other.allocations;
        frees += other.frees;
        return *this;
    }
};

// What the meter sees in this build; empty when it sees nothing.
const char* HeapMeterScope();

// Counts on this thread from construction to Stop (or destruction); meters
// do not nest.
class HeapMeter {
public:
    HeapMeter();
    ~HeapMeter();
    HeapMeter(const HeapMeter&) = delete;
    HeapMeter& operator=(const HeapMeter&) = delete;

    HeapCounts Stop();
};

}  // namespace ztvalidate

#endif
