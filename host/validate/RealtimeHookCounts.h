// The per-thread counts of the probe back-ends whose hooks are C++ code
// (sanitizer allocator hooks, Windows import-table hooks): the hooks call
// CountRealtimeCall, and this file's RealtimeProbe arms, clears and reads the
// counts, as this file's HeapMeter does the heap bytes. Each back-end
// defines PrepareRealtimeHooks and HeapMeterScope, which the probe calls
// before it arms.
#ifndef ZTVALIDATE_REALTIMEHOOKCOUNTS_H
#define ZTVALIDATE_REALTIMEHOOKCOUNTS_H

#include <cstdint>

namespace ztvalidate {

enum class RealtimeCall { kAllocation, kFree, kLock, kSystemCall };

// Counts one call on this thread while a probe is armed there; NAME (a
// string literal) is kept as the first call's name.
void CountRealtimeCall(RealtimeCall kind, const char* name);

// Called by every RealtimeProbe and HeapMeter before it starts counting.
void PrepareRealtimeHooks();

// The heap meter's side (HeapMeter.h): whether a meter is armed on this
// thread (a hook asks the size of a block only then), and the counting.
bool HeapMeterArmed();
void CountHeapAllocated(int64_t bytes);
void CountHeapFreed(int64_t bytes);

}  // namespace ztvalidate

#endif
