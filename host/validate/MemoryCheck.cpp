// Memory held per object after MOD_CLOSE: objects made, described, opened,
// processed and closed one after another, the heap bytes every call into the
// module allocates and frees weighed (HeapMeter.h). The first object may
// leave what all objects share (tables, per-thread state); every later one
// must give back all it took. The check drives the module through a host of
// its own that allocates nothing, so only the module's blocks are weighed.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boundary/HostCallback.h"
#include "host/validate/Checks.h"
#include "host/validate/HeapMeter.h"
#include "host/validate/RealtimeProbe.h"

namespace ztvalidate {
namespace {

constexpr int kBlock = 256;
constexpr int kMaxPins = 64;
constexpr int kObjects = 8;  // after the first

struct QuietHost {
    intptr_t pins = 0;
    float* buffers[kMaxPins] = {};
};

intptr_t ZT_CDECL Answer(ModuleRecord* record, int32_t opcode, int32_t index, int32_t, void*, float) {
    const auto* host = static_cast<const QuietHost*>(record->host_handle);
    switch (opcode) {
    case HOST_GET_PIN_COUNT: return host->pins;
    case HOST_GET_PIN_BUFFER:
        return index >= 0 && index < host->pins ? reinterpret_cast<intptr_t>(host->buffers[index]) : 0;
    default: return 0;
    }
}

// One object's life; false when makeModule refuses.
bool Live(const testhost::PluginLibrary& library, const ModuleInfo& info, QuietHost& host, HeapCounts& counts) {
    ModuleRecord* record;
    {
        HeapMeter meter;
        record = library.makeModule()(0, 1, &Answer, &host);
        counts += meter.Stop();
    }
    if (!record) return false;
    auto call = [&](int32_t opcode, int32_t value, void* pointer) {
        HeapMeter meter;
        const int32_t answer = record->dispatcher(record, opcode, 0, value, pointer, 0.0f);
        counts += meter.Stop();
        return answer;
    };
    PinProperties pins[kMaxPins];
    for (std::size_t pin = 0; pin < info.pins.size(); ++pin) {
        std::memset(&pins[pin], 0, sizeof pins[pin]);
        HeapMeter meter;
        record->dispatcher(record, MOD_GET_PIN_PROPERTIES, static_cast<int32_t>(pin), 0, &pins[pin], 0.0f);
        counts += meter.Stop();
        if (pins[pin].value_address && pins[pin].datatype == DT_FSAMPLE)
            std::memcpy(pins[pin].value_address, &host.buffers[pin], sizeof(float*));
    }
    call(MOD_SET_BLOCK_SIZE, kBlock, nullptr);
    call(MOD_OPEN, 0, nullptr);
    for (int block = 0; block < 4; ++block) {
        HeapMeter meter;
        record->process(record->object, 0, kBlock);
        counts += meter.Stop();
    }
    call(MOD_CLOSE, 0, nullptr);
    return true;
}

// False when the meter, which should see this process's own allocations,
// sees none: a tool that replaces the allocator (valgrind) takes the calls
// before the interposed entries. Where the meter sees only a plug-in's
// imports (Windows) there is nothing of ours to try, and it is taken as seeing.
bool MeterSeesTheHeap() {
    if (!RealtimeProbeSeesLinkedCode()) return true;
    void* (*volatile allocate)(std::size_t) = &std::malloc;  // not optimised away
    void (*volatile release)(void*) = &std::free;
    HeapMeter meter;
    release(allocate(64));
    return meter.Stop().allocations > 0;
}

}  // namespace

void CheckMemory(CheckContext& context) {
    const ModuleInfo& info = context.info;
    Findings& findings = context.findings;
    const std::string scope = HeapMeterScope();
    if (scope.empty()) return findings.Note("not measurable in this build: nothing weighed");
    if (!MeterSeesTheHeap())
        return findings.Skip("not measured: an allocation of ztvalidate's own never reached the meter (" +
                             scope + "), so the allocator was replaced under it, as valgrind does; run without "
                             "that tool for this check");
    if (info.pins.size() > static_cast<std::size_t>(kMaxPins))
        return findings.Note("more than " + std::to_string(kMaxPins) + " pins: not weighed");

    QuietHost host;
    host.pins = static_cast<intptr_t>(info.pins.size());
    std::vector<std::vector<float>> buffers(info.pins.size(), std::vector<float>(kBlock));
    for (std::size_t pin = 0; pin < info.pins.size(); ++pin) {
        for (int i = 0; i < kBlock; ++i)
            buffers[pin][static_cast<std::size_t>(i)] =
                info.defaults[pin] * static_cast<float>(context.random.Uniform(0.5, 1.5));
        host.buffers[pin] = buffers[pin].data();
    }

    HeapCounts first, later;
    if (!Live(context.library, info, host, first)) return findings.Fail("makeModule refused");
    for (int object = 0; object < kObjects; ++object)
        if (!Live(context.library, info, host, later)) return findings.Fail("makeModule refused");

    const std::string weighed = std::to_string(kObjects + 1) + " objects made, opened, processed and closed, " +
                                scope + " weighed";
    if (later.held_bytes() > 0) {
        const int64_t each = later.held_bytes() / kObjects;
        return findings.Fail("memory still held after MOD_CLOSE: " + std::to_string(each) + " bytes per object (" +
                             std::to_string((each + 512) / 1024) + " KiB; " + std::to_string(later.held_bytes()) +
                             " bytes in " + std::to_string(later.held_blocks()) + " blocks over " +
                             std::to_string(kObjects) + " objects after the first): the destructor or Close must "
                             "free what the object allocated");
    }
    findings.Note(weighed + ": none held after MOD_CLOSE (" + std::to_string(later.allocations / kObjects) +
                  " allocations per object" +
                  (first.held_bytes() > 0 ? ", " + std::to_string(first.held_bytes()) + " bytes kept by the first, shared"
                                          : std::string()) +
                  ")");
}

}  // namespace ztvalidate
