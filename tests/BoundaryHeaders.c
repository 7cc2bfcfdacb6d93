/* The boundary headers are plain C: a host written in C includes them as they are. */
#include "boundary/Exports.h"
#include "boundary/HostCallback.h"
#include "boundary/ModuleEvent.h"
#include "boundary/ModuleProperties.h"
#include "boundary/ModuleRecord.h"
#include "boundary/PinProperties.h"

int krakle_boundary_headers_compile_as_c(void) {
    ModuleRecord record = {0};
    record.magic = ZT_RECORD_MAGIC;
    return (int)sizeof(record) + EV_CALLBACK + DT_FSAMPLE + HOST_ADD_EVENT;
}
