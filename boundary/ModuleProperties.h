/* ModuleProperties: the host's description record for a whole module, filled
 * by getModuleProperties. The host owns the record; the library writes name,
 * identifier, about and flags and leaves the host's own fields alone. */
#ifndef KRAKLE_BOUNDARY_MODULEPROPERTIES_H
#define KRAKLE_BOUNDARY_MODULEPROPERTIES_H

#include <stddef.h>
#include <stdint.h>

#include "Platform.h"

ZT_EXTERN_C_BEGIN

typedef struct ModuleProperties {
    const char* name;        /* display name */
    const char* identifier;  /* registration identifier */
    const char* about;       /* about text, lines ended by line feeds */
    uintptr_t host_data[2];  /* the host's; never written by the library */
    int32_t flags;           /* written for every index */
} ModuleProperties;

/* The flags word every module of this library reports: bits 1 and 11. */
#define ZT_MODULE_FLAGS 0x802

#if ZT_POINTER_BITS == 32
ZT_STATIC_ASSERT(offsetof(ModuleProperties, name) == 0, "name at 0");
ZT_STATIC_ASSERT(offsetof(ModuleProperties, identifier) == 4, "identifier at 4");
ZT_STATIC_ASSERT(offsetof(ModuleProperties, about) == 8, "about at 8");
ZT_STATIC_ASSERT(offsetof(ModuleProperties, host_data) == 12, "host bytes at 12-19");
ZT_STATIC_ASSERT(offsetof(ModuleProperties, flags) == 20, "flags at 20");
ZT_STATIC_ASSERT(sizeof(ModuleProperties) == 24, "24 bytes are written or kept");
#else
ZT_STATIC_ASSERT(offsetof(ModuleProperties, flags) == 40, "flags at 40 on 64-bit");
#endif

ZT_EXTERN_C_END

#endif
