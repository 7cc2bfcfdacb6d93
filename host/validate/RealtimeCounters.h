/* The per-thread counters behind RealtimeProbe, shared by the C interposers
 * and the C++ probe. */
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
};

#ifdef __cplusplus
extern thread_local struct zt_realtime_counters zt_realtime_thread_counters;
}
#else
extern _Thread_local struct zt_realtime_counters zt_realtime_thread_counters;
#endif

#endif
