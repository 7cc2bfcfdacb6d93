// The two exports of RingMod.ztp: describe the one module, and create it.
#include <new>

#include "RingModulator.h"
#include "boundary/Exports.h"

extern "C" ZT_EXPORT int32_t ZT_CDECL getModuleProperties(int32_t index,
                                                          ModuleProperties* properties) noexcept {
    properties->flags = ZT_MODULE_FLAGS;
    if (index != 0) return 0;
    properties->name = RingModulator::kName;
    properties->identifier = RingModulator::kIdentifier;
    properties->about = RingModulator::kAbout;
    return 1;
}

extern "C" ZT_EXPORT ModuleRecord* ZT_CDECL makeModule(int32_t index, int32_t type,
                                                       ZTHostCallback callback,
                                                       void* host_handle) noexcept {
    if (index != 0 || type != 1) return nullptr;
    auto* module = new (std::nothrow) RingModulator(callback, host_handle);
    return module ? module->GetRecord() : nullptr;
}
