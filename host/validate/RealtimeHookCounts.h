// The per-thread counts of the probe back-ends whose hooks are C++ code
// (sanitizer allocator hooks, Windows import-table hooks): the hooks call
// CountRealtimeCall, and this file's RealtimeProbe arms, clears and reads the
// counts. Each back-end defines PrepareRealtimeHooks, which the probe calls
// before it arms.
#ifndef ZTVALIDATE_REALTIMEHOOKCOUNTS_H
#define ZTVALIDATE_REALTIMEHOOKCOUNTS_H

namespace ztvalidate {

enum class RealtimeCall { kAllocation, kFree, kLock, kSystemCall };

// Counts one call on this thread while a probe is armed there; NAME (a
// string literal) is kept as the first call's name.
void CountRealtimeCall(RealtimeCall kind, const char* name);

// Called by every RealtimeProbe before it starts counting.
void PrepareRealtimeHooks();

}  // namespace ztvalidate

#endif
