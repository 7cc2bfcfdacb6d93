/* ModuleEvent: a timed event exchanged with the host, 24 bytes on the host's
 * platform. Neither side keeps the other's record: the host copies what
 * HOST_ADD_EVENT hands it, and the module reads a delivered event only while
 * the event entry runs. */
#ifndef KRAKLE_BOUNDARY_MODULEEVENT_H
#define KRAKLE_BOUNDARY_MODULEEVENT_H

#include <stddef.h>
#include <stdint.h>

#include "Platform.h"

ZT_EXTERN_C_BEGIN

typedef struct ModuleEvent {
    uint32_t time_stamp;      /* sample clock at which the event applies */
    int32_t event_type;       /* one of the EV_ codes */
    int32_t int_value;        /* pin status, or first data value */
    int32_t extra_value;      /* EV_DATA delivers only the low 16 bits */
    uintptr_t pointer_value;  /* pin index, or a callback routine's entry */
    int32_t reserved;         /* 0 in every event the module builds */
} ModuleEvent;

enum {
    EV_PIN_STATUS = 0, /* a pin's new status */
    EV_DATA = 2,       /* data for the module's OnDataEvent */
    EV_CALLBACK = 21   /* call a routine of the module */
};

#if ZT_POINTER_BITS == 32
ZT_STATIC_ASSERT(offsetof(ModuleEvent, time_stamp) == 0, "time_stamp at 0");
ZT_STATIC_ASSERT(offsetof(ModuleEvent, event_type) == 4, "event_type at 4");
ZT_STATIC_ASSERT(offsetof(ModuleEvent, int_value) == 8, "int_value at 8");
ZT_STATIC_ASSERT(offsetof(ModuleEvent, extra_value) == 12, "extra_value at 12");
ZT_STATIC_ASSERT(offsetof(ModuleEvent, pointer_value) == 16, "pointer_value at 16");
ZT_STATIC_ASSERT(offsetof(ModuleEvent, reserved) == 20, "reserved at 20");
ZT_STATIC_ASSERT(sizeof(ModuleEvent) == 24, "ModuleEvent is 24 bytes");
#endif

ZT_EXTERN_C_END

#endif
