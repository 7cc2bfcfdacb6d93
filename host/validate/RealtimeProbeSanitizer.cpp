// Under a sanitizer, whose runtime owns malloc and the lock entries: only
// allocations and frees are counted, through the runtime's allocator hooks,
// which also give the heap meter its sizes.
#include <cstddef>

#include "host/validate/HeapMeter.h"
#include "host/validate/RealtimeHookCounts.h"
#include "host/validate/RealtimeProbe.h"

extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace ztvalidate {
namespace {

void OnMalloc(const volatile void*, std::size_t size) {
    CountRealtimeCall(RealtimeCall::kAllocation, "malloc");
    CountHeapAllocated(static_cast<int64_t>(size));
}

void OnFree(const volatile void* p) {
    if (!p) return;
    CountRealtimeCall(RealtimeCall::kFree, "free");
    if (HeapMeterArmed()) CountHeapFreed(static_cast<int64_t>(__sanitizer_get_allocated_size(p)));
}

const bool g_installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;

}  // namespace

const char* RealtimeProbeScope() { return g_installed ? "allocations (sanitizer allocator hooks)" : ""; }

const char* HeapMeterScope() { return g_installed ? "the heap (sanitizer allocator hooks)" : ""; }

bool RealtimeProbeSeesLinkedCode() { return true; }

// The hooks are installed when the validator starts.
void PrepareRealtimeHooks() {}

}  // namespace ztvalidate
