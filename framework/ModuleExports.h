// The library's two exports for a library that offers one module class, at
// index 0. One source file of the module writes
//
//     #include "framework/ModuleExports.h"
//     ZT_MODULE_EXPORTS(RingModulator)
//
// for a class derived from ZTModule_base with static texts kName,
// kIdentifier and kAbout (constants that live as long as the library) and a
// constructor (ZTHostCallback, void* host_handle) that makes no host call.
//
// Both exports are control calls, on whatever thread the host calls them
// from; neither throws.
#ifndef KRAKLE_FRAMEWORK_MODULEEXPORTS_H
#define KRAKLE_FRAMEWORK_MODULEEXPORTS_H

#include <cstdint>
#include <new>

#include "boundary/Exports.h"
#include "framework/ContractCheck.h"

template <class Module>
struct ZTModuleExports {
    // Writes the flags word for every index, then the three texts for index
    // 0: 1 for index 0, 0 for any other. The host's own fields stay as they
    // were.
    static int32_t Describe(int32_t index, ModuleProperties* properties) noexcept {
        properties->flags = ZT_MODULE_FLAGS;
        if (index != 0) return 0;
        properties->name = Module::kName;
        properties->identifier = Module::kIdentifier;
        properties->about = Module::kAbout;
        return 1;
    }

    // A new object's record for index 0 and type 1 (a processing object);
    // null for anything else or when memory runs out. The host keeps the
    // record, not the object, which deletes itself when the host closes it.
    static ModuleRecord* Make(int32_t index, int32_t type, ZTHostCallback callback, void* host_handle) noexcept {
        if (index != 0) return nullptr;
        if (type != 1) return nullptr;
        Module* module = new (std::nothrow) Module(callback, host_handle);
        if (!module) return nullptr;
        return module->GetRecord();
    }
};

// Defines getModuleProperties and makeModule for ModuleClass, and names the
// library's contract reports after it when the library loads.
#define ZT_MODULE_EXPORTS(ModuleClass)                                                                  \
    namespace {                                                                                         \
    struct ZTContractNaming {                                                                           \
        ZTContractNaming() noexcept { ::zt::SetContractModuleName(ModuleClass::kName); }                \
    } g_zt_contract_naming;                                                                             \
    }                                                                                                   \
    extern "C" ZT_EXPORT int32_t ZT_CDECL getModuleProperties(int32_t index,                           \
                                                              ModuleProperties* properties) ZT_NOEXCEPT { \
        return ZTModuleExports<ModuleClass>::Describe(index, properties);                               \
    }                                                                                                   \
    extern "C" ZT_EXPORT ModuleRecord* ZT_CDECL makeModule(int32_t index, int32_t type,                \
                                                           ZTHostCallback callback,                     \
                                                           void* host_handle) ZT_NOEXCEPT {             \
        return ZTModuleExports<ModuleClass>::Make(index, type, callback, host_handle);                  \
    }

#endif
