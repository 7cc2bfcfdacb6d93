// One module instance driven the way the real host drives it: created through
// makeModule with this object as the host handle, configured and opened
// through the dispatcher, given buffers through the members its pin
// descriptions name (or HOST_GET_PIN_BUFFER), processed block by block with a
// sample clock, and sent events at their time stamps. Answers the host
// opcodes the library uses and logs every call with its arguments.
#ifndef HOST_TESTHOST_HOSTEDMODULE_H
#define HOST_TESTHOST_HOSTEDMODULE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "boundary/HostCallback.h"
#include "boundary/ModuleEvent.h"
#include "boundary/ModuleRecord.h"
#include "boundary/PinProperties.h"
#include "host/testhost/PinInfo.h"
#include "host/testhost/PluginLibrary.h"

namespace testhost {

// One call the module made to the host.
struct HostCall {
    int32_t opcode;
    int32_t index;
    int32_t value;
    uintptr_t pointer;
    float opt;
    ZTProcessEntry process_at_call;  // the record's process field at that moment
    ModuleEvent event;               // a copy of the event, for HOST_ADD_EVENT

    // The call as the module made it, through record.
    static HostCall Of(const ModuleRecord* record, int32_t opcode, int32_t index, int32_t value,
                       void* pointer, float opt);
};

class HostedModule {
public:
    struct Options {
        int32_t index = 0;
        int32_t type = 1;
        bool with_callback = true;  // false: makeModule gets a null callback
    };

    // makeModule through library; null when the library refuses.
    static std::unique_ptr<HostedModule> Create(const PluginLibrary& library, Options options);
    static std::unique_ptr<HostedModule> Create(const PluginLibrary& library) {
        return Create(library, Options());
    }
    // Closes the module if it is still alive.
    ~HostedModule();
    HostedModule(const HostedModule&) = delete;
    HostedModule& operator=(const HostedModule&) = delete;

    ModuleRecord* record() const { return m_record; }
    bool alive() const { return m_record != nullptr; }

    int32_t Dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void* pointer = nullptr,
                     float opt = 0.0f);
    // Asks MOD_GET_PIN_PROPERTIES for 0, 1, ... until the module answers 0
    // (at most max_pins) and remembers the descriptions.
    const std::vector<PinInfo>& DescribePins(int32_t max_pins = 256);
    const std::vector<PinInfo>& pins() const { return m_pins; }

    // The answer to HOST_GET_PIN_COUNT; by default the number of described pins.
    void SetPinCount(intptr_t count) { m_pin_count = count; m_pin_count_set = true; }
    intptr_t PinCount() const;

    // Owns one buffer of frames samples per pin (described or counted, plus
    // guard) and stores each address in the member the pin's description
    // names. Call after DescribePins.
    void AllocateBuffers(int32_t frames);
    float* Buffer(int32_t pin);
    // Stores buffer in the member pin's description names (e.g. for in-place
    // wiring; null for an unwired pin). Does nothing for a pin that was not
    // described, names no member or carries no float samples.
    void BindBuffer(int32_t pin, float* buffer);

    int32_t Open() { return Dispatch(MOD_OPEN); }
    // MOD_CLOSE; the record is gone afterwards. Returns the dispatcher's answer.
    int32_t Close();

    // Calls the record's process entry directly.
    void Process(int32_t start, int32_t count);
    // Delivers an event through the record's event entry now.
    void Deliver(ModuleEvent event);
    // Processes count samples from buffer position 0, delivering the events
    // the module added when the clock reaches their time stamps (splitting the
    // block there), then advances the clock by count.
    void RunBlock(int32_t count);

    uint32_t clock() const { return m_clock; }
    void SetClock(uint32_t clock) { m_clock = clock; }
    // Events the module added and the host has not delivered yet.
    const std::vector<ModuleEvent>& pending_events() const { return m_events; }

    const std::vector<HostCall>& calls() const { return m_calls; }
    std::vector<int32_t> CallOpcodes() const;
    void ClearCalls() { m_calls.clear(); }

private:
    HostedModule() = default;
    static intptr_t ZT_CDECL Callback(ModuleRecord* record, int32_t opcode, int32_t index,
                                      int32_t value, void* pointer, float opt);
    intptr_t Answer(int32_t opcode, int32_t index, int32_t value, void* pointer, float opt);

    ModuleRecord* m_record = nullptr;
    std::vector<PinInfo> m_pins;
    intptr_t m_pin_count = 0;
    bool m_pin_count_set = false;
    std::vector<std::vector<float>> m_buffers;
    uint32_t m_clock = 0;
    std::vector<ModuleEvent> m_events;
    std::vector<HostCall> m_calls;
};

}  // namespace testhost

#endif
