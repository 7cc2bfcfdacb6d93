// The library's two exports: describe the one module, and create its objects.
#include "../boundary/Exports.h"

#include <new>

#include "../noise/CauchyNoise.h"

extern "C" ZT_EXPORT int32_t ZT_CDECL getModuleProperties(int32_t index,
                                                          ModuleProperties* properties) noexcept {
    // flags first, for every index.
    properties->flags = ZT_MODULE_FLAGS;
    if (index != 0) return 0;
    properties->name = CauchyNoise::kName;
    properties->identifier = CauchyNoise::kIdentifier;
    properties->about = CauchyNoise::kAbout;
    return 1;
}

extern "C" ZT_EXPORT ModuleRecord* ZT_CDECL makeModule(int32_t index, int32_t type,
                                                       ZTHostCallback callback,
                                                       void* host_handle) noexcept {
    if (index != 0) return nullptr;
    if (type != 1) return nullptr;
    auto* module = new (std::nothrow) CauchyNoise(callback, host_handle);
    if (!module) return nullptr;
    // The host keeps the record, not the object.
    return module->GetRecord();
}
