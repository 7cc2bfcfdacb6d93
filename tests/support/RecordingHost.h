// A host callback for framework tests that construct modules directly: logs
// every call and answers the clock, the pin count and pin buffers.
#ifndef KRAKLE_TESTS_RECORDINGHOST_H
#define KRAKLE_TESTS_RECORDINGHOST_H

#include <cstring>
#include <vector>

#include "boundary/HostCallback.h"

struct RecordedCall {
    int32_t opcode;
    int32_t index;
    int32_t value;
    uintptr_t pointer;
    float opt;
    ZTProcessEntry process_at_call;
    ModuleEvent event;
};

class RecordingHost {
public:
    uint32_t clock = 0;
    intptr_t pin_count = 0;
    std::vector<RecordedCall> calls;

    // The host handle to construct a module with.
    void* handle() { return this; }
    static ZTHostCallback callback() { return &Answer; }

    std::vector<int32_t> opcodes() const {
        std::vector<int32_t> out;
        for (const RecordedCall& c : calls) out.push_back(c.opcode);
        return out;
    }
    // The buffer address answered for HOST_GET_PIN_BUFFER of pin index.
    static intptr_t BufferFor(int32_t index) { return 0x1000 + 0x10 * index; }

private:
    static intptr_t ZT_CDECL Answer(ModuleRecord* record, int32_t opcode, int32_t index,
                                    int32_t value, void* pointer, float opt) {
        auto* host = static_cast<RecordingHost*>(record->host_handle);
        RecordedCall call{};
        call.opcode = opcode;
        call.index = index;
        call.value = value;
        call.pointer = reinterpret_cast<uintptr_t>(pointer);
        call.opt = opt;
        call.process_at_call = record->process;
        if (opcode == HOST_ADD_EVENT) std::memcpy(&call.event, pointer, sizeof call.event);
        host->calls.push_back(call);
        switch (opcode) {
        case HOST_GET_SAMPLE_CLOCK: return static_cast<intptr_t>(host->clock);
        case HOST_GET_PIN_COUNT: return host->pin_count;
        case HOST_GET_PIN_BUFFER: return BufferFor(index);
        default: return 0;
        }
    }
};

#endif
