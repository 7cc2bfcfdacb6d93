/* The host's callback, ztaudioMaster, and the host opcodes this library uses.
 * The library calls it only through ZTModule_base::CallHost, on the thread of
 * the host call that led there, always with opt 0.0. */
#ifndef KRAKLE_BOUNDARY_HOSTCALLBACK_H
#define KRAKLE_BOUNDARY_HOSTCALLBACK_H

#include <stdint.h>

#include "ModuleRecord.h"
#include "Platform.h"

ZT_EXTERN_C_BEGIN

/* Returns a pointer-sized integer: a pin buffer address for HOST_GET_PIN_BUFFER. */
typedef intptr_t(ZT_CDECL* ZTHostCallback)(ModuleRecord* record, int32_t opcode,
                                           int32_t index, int32_t value, void* pointer,
                                           float opt);

enum {
    HOST_SET_PIN_STATUS = 0,        /* index pin, value status, pointer the clock */
    HOST_QUERY_PIN = 1,             /* index pin; non-zero when the pin is connected */
    HOST_GET_SAMPLE_CLOCK = 3,      /* answers the unsigned 32-bit sample clock */
    HOST_SET_PIN_VALUE = 4,         /* index pin, value, pointer the clock */
    HOST_GET_PIN_BUFFER = 7,        /* index pin; answers the buffer address */
    HOST_GET_PIN_SAMPLE_OFFSET = 8, /* index pin; answers the clock of the buffer start */
    HOST_GET_PIN_COUNT = 14,        /* answers the number of pins of this instance */
    HOST_ADD_EVENT = 19,            /* pointer a ModuleEvent the host copies */
    HOST_SET_PROCESS_FUNCTION = 22  /* the record's process entry has changed */
};

ZT_EXTERN_C_END

#endif
