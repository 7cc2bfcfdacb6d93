/* The per-thread counters behind RealtimeProbe and HeapMeter, shared by the
 * C interposers and the C++ probe. */
#ifndef ZTVALIDATE_REALTIMECOUNTERS_H
#define ZTVALIDATE_REALTIMECOUNTERS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct zt_realtime_counters {
    int armed;
    uint64_t allocations;
    uint64_t frees;
    uint64_t locks;
    uint64_t system_calls;
    const char* first_call;
    /* The heap meter's (HeapMeter.h), armed apart from the probe. */
    int heap_armed;
    int64_t heap_allocated;
    int64_t heap_freed;
    int64_t heap_allocations;
    int64_t heap_frees;
};

#ifdef __cplusplus
extern thread_local struct zt_realtime_counters zt_realtime_thread_counters;
}
#else
extern _Thread_local struct zt_realtime_counters zt_realtime_thread_counters;
#endif

#endif
