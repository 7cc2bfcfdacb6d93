/*
 * Keeps one set of counts per thread: a probe clears and arms it, the hooks add to it, and Stop or
 * the destructor disarms it. Probes on one thread share the set, so they must not overlap.
 */
#include "host/validate/RealtimeHookCounts.h"

#include "host/validate/RealtimeProbe.h"

namespace ztvalidate {
namespace {

struct Counters {
    bool armed;
    RealtimeCounts counts;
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
    // Hooks are prepared before arming, so that work stays out of the counts.
    PrepareRealtimeHooks();
    t_counters.counts = RealtimeCounts();
    t_counters.armed = true;
}

RealtimeProbe::~RealtimeProbe() { t_counters.armed = false; }

RealtimeCounts RealtimeProbe::Stop() {
    t_counters.armed = false;
    return t_counters.counts;
}

}  // namespace ztvalidate
