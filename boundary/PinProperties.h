/* PinProperties: the description of one pin, 32 bytes on the host's platform.
 * Filled by the module's GetPinProperties, both for the host (the host's own
 * record, not cleared) and for the framework's pin set-up (cleared first). */
#ifndef KRAKLE_BOUNDARY_PINPROPERTIES_H
#define KRAKLE_BOUNDARY_PINPROPERTIES_H

#include <stddef.h>
#include <stdint.h>

#include "Platform.h"

ZT_EXTERN_C_BEGIN

typedef struct PinProperties {
    void* value_address;       /* module member bound to the pin, or null */
    int32_t direction;         /* PIN_INPUT or PIN_OUTPUT */
    int32_t datatype;          /* one of the DT_ codes */
    const char* name;          /* pin name */
    const char* default_text;  /* default value as text, or null */
    const char* extra_text;    /* further text for the host, or null */
    int32_t flags;             /* PIN_AUTODUPLICATE and the host's bits */
    int32_t reserved;          /* written by nothing in the library */
} PinProperties;

enum { PIN_INPUT = 0, PIN_OUTPUT = 1 };

/* The last described pin stands for every further pin the host has. */
enum { PIN_AUTODUPLICATE = 8 };

/* Pin data types and the storage a pin without a bound member keeps. */
enum {
    DT_LOCAL16 = 0,
    DT_NOSTORE1 = 1,
    DT_NOSTORE2 = 2,
    DT_NOSTORE3 = 3,
    DT_LOCAL8 = 4,
    DT_FSAMPLE = 5, /* a stream of 32-bit float samples */
    DT_LOCAL32 = 6
};

/* Pin status values, in HOST_SET_PIN_STATUS and EV_PIN_STATUS. A momentary
 * status lasts only while the module is told of it. */
enum { STATUS_NONE = 0, STATUS_MOMENTARY = 1, STATUS_STREAMING = 2 };

#if ZT_POINTER_BITS == 32
ZT_STATIC_ASSERT(offsetof(PinProperties, value_address) == 0, "value_address at 0");
ZT_STATIC_ASSERT(offsetof(PinProperties, direction) == 4, "direction at 4");
ZT_STATIC_ASSERT(offsetof(PinProperties, datatype) == 8, "datatype at 8");
ZT_STATIC_ASSERT(offsetof(PinProperties, name) == 12, "name at 12");
ZT_STATIC_ASSERT(offsetof(PinProperties, default_text) == 16, "default_text at 16");
ZT_STATIC_ASSERT(offsetof(PinProperties, extra_text) == 20, "extra_text at 20");
ZT_STATIC_ASSERT(offsetof(PinProperties, flags) == 24, "flags at 24");
ZT_STATIC_ASSERT(offsetof(PinProperties, reserved) == 28, "reserved at 28");
ZT_STATIC_ASSERT(sizeof(PinProperties) == 32, "PinProperties is 32 bytes");
#endif

ZT_EXTERN_C_END

#endif
