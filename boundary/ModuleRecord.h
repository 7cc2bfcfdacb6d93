/* ModuleRecord: the only part of a module object the host sees. makeModule
 * returns its address; the host drives the object through its three entries
 * and must not use the record after MOD_CLOSE. */
#ifndef KRAKLE_BOUNDARY_MODULERECORD_H
#define KRAKLE_BOUNDARY_MODULERECORD_H

#include <stddef.h>
#include <stdint.h>

#include "ModuleEvent.h"
#include "Platform.h"

ZT_EXTERN_C_BEGIN

struct ModuleRecord;

/* Host -> module, on the host's configuration thread: one numbered request.
 * Takes the record itself; opt is passed as a 4-byte float. */
typedef int32_t(ZT_CDECL* ZTDispatcherEntry)(struct ModuleRecord* record, int32_t opcode,
                                             int32_t index, int32_t value, void* pointer,
                                             float opt);
/* Host -> module, on the audio thread: process count samples from position
 * start of every pin buffer. Takes the record's object field. */
typedef void(ZT_CDECL* ZTProcessEntry)(void* object, int32_t start, int32_t count);
/* Host -> module: deliver one timed event at its sample clock. Takes the
 * record's object field; the event is read only during the call. */
typedef void(ZT_CDECL* ZTEventEntry)(void* object, ModuleEvent* event);

typedef struct ModuleRecord {
    uint32_t magic;               /* ZT_RECORD_MAGIC */
    int32_t version;              /* 1 */
    void* host_handle;            /* the host's own value from makeModule */
    void* object;                 /* the module object holding this record */
    uint32_t spare;               /* 0 */
    ZTDispatcherEntry dispatcher; /* never changes */
    ZTProcessEntry process;       /* changes when the module selects a routine */
    ZTEventEntry event;           /* never changes */
    uint8_t reserved[16];         /* 0 */
} ModuleRecord;

/* 'Z' 'T' 'P' '{' from the most significant byte down. */
#define ZT_RECORD_MAGIC 0x5A54507Bu
#define ZT_RECORD_VERSION 1

/* Dispatcher opcodes the module base acts on; every other one answers 0. */
enum {
    MOD_OPEN = 0,
    MOD_CLOSE = 1,
    MOD_SET_SAMPLE_RATE = 2,
    MOD_SET_BLOCK_SIZE = 3,
    MOD_GET_PIN_PROPERTIES = 6,
    MOD_DISPATCH_7 = 7,   /* not for the base class: contract report */
    MOD_DISPATCH_8 = 8,   /* OnDispatch8 */
    MOD_DISPATCH_10 = 10, /* not for the base class: contract report */
    MOD_DISPATCH_12 = 12  /* OnDispatch12 */
};

#if ZT_POINTER_BITS == 32
ZT_STATIC_ASSERT(offsetof(ModuleRecord, magic) == 0, "magic at 0");
ZT_STATIC_ASSERT(offsetof(ModuleRecord, version) == 4, "version at 4");
ZT_STATIC_ASSERT(offsetof(ModuleRecord, host_handle) == 8, "host_handle at 8");
ZT_STATIC_ASSERT(offsetof(ModuleRecord, object) == 12, "object at 12");
ZT_STATIC_ASSERT(offsetof(ModuleRecord, spare) == 16, "spare at 16");
ZT_STATIC_ASSERT(offsetof(ModuleRecord, dispatcher) == 20, "dispatcher at 20");
ZT_STATIC_ASSERT(offsetof(ModuleRecord, process) == 24, "process at 24");
ZT_STATIC_ASSERT(offsetof(ModuleRecord, event) == 28, "event at 28");
ZT_STATIC_ASSERT(offsetof(ModuleRecord, reserved) == 32, "reserved at 32-47");
ZT_STATIC_ASSERT(sizeof(ModuleRecord) == 48, "ModuleRecord is 48 bytes");
#endif

ZT_EXTERN_C_END

#endif
