// A host callback for framework tests that construct modules directly: logs
// every call and answers the clock, the pin count and pin buffers.
#ifndef TESTS_RECORDINGHOST_H
#define TESTS_RECORDINGHOST_H

#include <vector>

#include "boundary/HostCallback.h"
#include "host/testhost/HostedModule.h"

using RecordedCall = testhost::HostCall;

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
        host->calls.push_back(RecordedCall::Of(record, opcode, index, value, pointer, opt));
        switch (opcode) {
        case HOST_GET_SAMPLE_CLOCK: return static_cast<intptr_t>(host->clock);
        case HOST_GET_PIN_COUNT: return host->pin_count;
        case HOST_GET_PIN_BUFFER: return BufferFor(index);
        default: return 0;
        }
    }
};

#endif
