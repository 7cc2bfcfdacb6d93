/*
 * Keeps one set of counts per thread, which the hooks add to and the probe and the heap meter read
 * back. Constructing a probe or a meter prepares the hooks, clears its own counts and arms it;
 * before that, and after Stop or destruction, calls on the thread add nothing. The two are armed
 * apart, so either can run without the other.
 */
#include "host/validate/RealtimeHookCounts.h"

#include "host/validate/HeapMeter.h"
#include "host/validate/RealtimeProbe.h"

namespace ztvalidate {
namespace {

// The flags have no initialiser of their own: thread storage starts zeroed, so a new thread starts
// disarmed.
struct Counters {
    bool armed;
    RealtimeCounts counts;
    bool heap_armed;
    HeapCounts heap;
};
thread_local Counters t_counters;

}  // namespace

void CountRealtimeCall(RealtimeCall kind, const char* name) {
    Counters& c = t_counters;
    if (!c.armed) return;
    switch (kind) {
        case RealtimeCall::kAllocation: ++c.counts.allocations; break;
        case RealtimeCall::kFree: ++c.counts.frees; break;
        case RealtimeCall::kLock: ++c.counts.locks; break;
        case RealtimeCall::kSystemCall: ++c.counts.system_calls; break;
    }
    if (!c.counts.first_call) c.counts.first_call = name;
}

RealtimeProbe::RealtimeProbe() {
    // Comes before arming, so that the work of the preparation is not counted.
    PrepareRealtimeHooks();
    t_counters.counts = RealtimeCounts();
    t_counters.armed = true;
}

RealtimeProbe::~RealtimeProbe() { t_counters.armed = false; }

RealtimeCounts RealtimeProbe::Stop() {
    t_counters.armed = false;
    return t_counters.counts;
}

bool HeapMeterArmed() { return t_counters.heap_armed; }

void CountHeapAllocated(int64_t bytes) {
    if (!t_counters.heap_armed) return;
    t_counters.heap.allocated_bytes += bytes;
    ++t_counters.heap.allocations;
}

void CountHeapFreed(int64_t bytes) {
    if (!t_counters.heap_armed) return;
    t_counters.heap.freed_bytes += bytes;
    ++t_counters.heap.frees;
}

HeapMeter::HeapMeter() {
    PrepareRealtimeHooks();
    t_counters.heap = HeapCounts();
    t_counters.heap_armed = true;
}

HeapMeter::~HeapMeter() { t_counters.heap_armed = false; }

HeapCounts HeapMeter::Stop() {
    t_counters.heap_armed = false;
    return t_counters.heap;
}

}  // namespace ztvalidate
