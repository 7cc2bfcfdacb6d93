/* The library's two exports. Both run on whatever thread the host calls them
 * from, keep no state and never throw. */
#ifndef KRAKLE_BOUNDARY_EXPORTS_H
#define KRAKLE_BOUNDARY_EXPORTS_H

#include <stdint.h>

#include "HostCallback.h"
#include "ModuleProperties.h"
#include "ModuleRecord.h"
#include "Platform.h"

ZT_EXTERN_C_BEGIN

/* Describes the module at index: 1 and the record filled for index 0, 0 for
 * any other index. flags is written for every index. properties must point to
 * a writable record of at least 24 bytes (host layout). */
ZT_EXPORT int32_t ZT_CDECL getModuleProperties(int32_t index,
                                               ModuleProperties* properties) ZT_NOEXCEPT;

/* Creates a module object for index 0 and type 1 and returns its record;
 * null for any other index or type, or when memory runs out. */
ZT_EXPORT ModuleRecord* ZT_CDECL makeModule(int32_t index, int32_t type,
                                            ZTHostCallback callback,
                                            void* host_handle) ZT_NOEXCEPT;

typedef int32_t(ZT_CDECL* ZTGetModulePropertiesFn)(int32_t index, ModuleProperties* properties);
typedef ModuleRecord*(ZT_CDECL* ZTMakeModuleFn)(int32_t index, int32_t type,
                                                ZTHostCallback callback, void* host_handle);

ZT_EXTERN_C_END

#endif
