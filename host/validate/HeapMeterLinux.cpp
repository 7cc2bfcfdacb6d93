// Linux, uninstrumented: the meter reads the byte counts the interposed
// allocator entries keep (RealtimeInterposers.c).
#include "host/validate/HeapMeter.h"
#include "host/validate/RealtimeCounters.h"

namespace ztvalidate {

const char* HeapMeterScope() { return "malloc, operator new and their frees (interposed)"; }

HeapMeter::HeapMeter() {
    zt_realtime_counters& c = zt_realtime_thread_counters;
    // Cleared before arming, so a meter starts from zero; a second meter begun inside it would
    // wipe the counts of the first.
    c.heap_allocated = c.heap_freed = c.heap_allocations = c.heap_frees = 0;
    c.heap_armed = 1;
}

HeapMeter::~HeapMeter() { zt_realtime_thread_counters.heap_armed = 0; }

HeapCounts HeapMeter::Stop() {
    zt_realtime_counters& c = zt_realtime_thread_counters;
    // Disarmed before the counts are read, so nothing allocated later on this thread joins them;
    // the destructor may then disarm again without effect.
    c.heap_armed = 0;
    HeapCounts counts;
    counts.allocated_bytes = c.heap_allocated;
    counts.freed_bytes = c.heap_freed;
    counts.allocations = c.heap_allocations;
    counts.frees = c.heap_frees;
    return counts;
}

}  // namespace ztvalidate
