// Under a sanitizer, whose runtime owns malloc and the lock entries: only
// allocations and frees are counted, through the runtime's allocator hooks.
#include <cstddef>

#include "host/validate/RealtimeHookCounts.h"
#include "host/validate/RealtimeProbe.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace ztvalidate {
namespace {

void OnMalloc(const volatile void*, std::size_t) { CountRealtimeCall(RealtimeCall::kAllocation, "malloc"); }

void OnFree(const volatile void* p) {
    if (p) CountRealtimeCall(RealtimeCall::kFree, "free");
}

const bool g_installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;

}  // namespace

const char* RealtimeProbeScope() { return g_installed ? "allocations (sanitizer allocator hooks)" : ""; }

bool RealtimeProbeSeesLinkedCode() { return true; }

// The hooks are installed when the validator starts.
void PrepareRealtimeHooks() {}

}  // namespace ztvalidate
