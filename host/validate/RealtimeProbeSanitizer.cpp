// Under a sanitizer, whose runtime owns malloc and the lock entries: only
// allocations and frees are counted, through the runtime's allocator hooks.
#include <cstddef>

#include "host/validate/RealtimeProbe.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace ztvalidate {
namespace {

struct Counters {
    bool armed;
    RealtimeCounts counts;
};
thread_local Counters t_counters;

void OnMalloc(const volatile void*, std::size_t) {
    if (!t_counters.armed) return;
    ++t_counters.counts.allocations;
    if (!t_counters.counts.first_call) t_counters.counts.first_call = "malloc";
}

void OnFree(const volatile void* p) {
    if (!t_counters.armed || !p) return;
    ++t_counters.counts.frees;
    if (!t_counters.counts.first_call) t_counters.counts.first_call = "free";
}

const bool g_installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;

}  // namespace

const char* RealtimeProbeScope() { return g_installed ? "allocations (sanitizer allocator hooks)" : ""; }

bool RealtimeProbeSeesLinkedCode() { return true; }

RealtimeProbe::RealtimeProbe() {
    t_counters.counts = RealtimeCounts();
    t_counters.armed = true;
}

RealtimeProbe::~RealtimeProbe() { t_counters.armed = false; }

RealtimeCounts RealtimeProbe::Stop() {
    t_counters.armed = false;
    return t_counters.counts;
}

}  // namespace ztvalidate
