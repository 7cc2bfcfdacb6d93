/*
 * Plays the host for one module: calls go out through the entries of its record, and the module's
 * own calls come back through the static Callback, which finds this object by the record's host
 * handle and passes them to Answer. Answer logs each call and serves it from the clock, pin count,
 * buffers and event list kept here. RunBlock ties the two directions together, because events
 * queued through Answer decide where it splits a block.
 */
#include "host/testhost/HostedModule.h"

#include <algorithm>
#include <cstring>

namespace testhost {

std::unique_ptr<HostedModule> HostedModule::Create(const PluginLibrary& library, Options options) {
    std::unique_ptr<HostedModule> hosted(new HostedModule());
    // The object exists before the module does, as its address is the host handle. A call made
    // during makeModule therefore finds m_record still null, and its log entry has a null process
    // entry.
    hosted->m_record = library.makeModule()(options.index, options.type,
                                            options.with_callback ? &HostedModule::Callback : nullptr,
                                            hosted.get());
    if (!hosted->m_record) return nullptr;
    return hosted;
}

HostedModule::~HostedModule() {
    if (m_record) Close();
}

int32_t HostedModule::Dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer, float opt) {
    return m_record->dispatcher(m_record, opcode, index, value, pointer, opt);
}

int32_t HostedModule::Close() {
    const int32_t answer = Dispatch(MOD_CLOSE);
    // Clearing the record keeps the destructor from sending MOD_CLOSE a second time.
    m_record = nullptr;
    return answer;
}

const std::vector<PinInfo>& HostedModule::DescribePins(int32_t max_pins) {
    m_pins.clear();
    for (int32_t i = 0; i < max_pins; ++i) {
        PinProperties properties;
        // Fields the module leaves unwritten then read as 0 or null.
        std::memset(&properties, 0, sizeof properties);
        if (!Dispatch(MOD_GET_PIN_PROPERTIES, i, 0, &properties)) break;
        m_pins.push_back(PinInfo::Of(i, properties));
    }
    return m_pins;
}

intptr_t HostedModule::PinCount() const {
    return m_pin_count_set ? m_pin_count : static_cast<intptr_t>(m_pins.size());
}

void HostedModule::AllocateBuffers(int32_t frames) {
    const intptr_t counted = PinCount();
    // With 2 described pins and a set count of 5 there are 5 buffers, but only the first 2 are
    // bound; the others are reached through HOST_GET_PIN_BUFFER. A count that is negative or above
    // 4095 adds none.
    const size_t pins = std::max<size_t>(m_pins.size(), counted > 0 && counted < 4096 ? size_t(counted) : 0);
    // This replaces the old storage, so pointers handed out earlier no longer hold.
    m_buffers.assign(pins, std::vector<float>(static_cast<size_t>(std::max(frames, 1)), 0.0f));
    for (size_t i = 0; i < m_pins.size(); ++i) BindBuffer(static_cast<int32_t>(i), m_buffers[i].data());
}

float* HostedModule::Buffer(int32_t pin) {
    if (pin < 0 || static_cast<size_t>(pin) >= m_buffers.size()) return nullptr;
    return m_buffers[static_cast<size_t>(pin)].data();
}

void HostedModule::BindBuffer(int32_t pin, float* buffer) {
    if (pin < 0 || static_cast<size_t>(pin) >= m_pins.size()) return;
    void* member = m_pins[static_cast<size_t>(pin)].value_address;
    // A DT_FSAMPLE member is a pointer to the pin's current float buffer.
    if (member && m_pins[static_cast<size_t>(pin)].datatype == DT_FSAMPLE)
        std::memcpy(member, &buffer, sizeof buffer);
}

void HostedModule::Process(int32_t start, int32_t count) {
    m_record->process(m_record->object, start, count);
}

void HostedModule::Deliver(ModuleEvent event) { m_record->event(m_record->object, &event); }

void HostedModule::RunBlock(int32_t count) {
    const uint32_t block_start = m_clock;
    int32_t done = 0;
    for (;;) {
        // The earliest pending event inside the rest of this block.
        auto due = m_events.end();
        for (auto it = m_events.begin(); it != m_events.end(); ++it) {
            // Unsigned subtraction keeps this right when the clock wraps: start 0xFFFFFFF0 and
            // stamp 0x10 give offset 32. A stamp shortly before the block gives a huge offset, so
            // that event stays pending.
            const uint32_t offset = it->time_stamp - block_start;
            // The strict comparison with the event found so far delivers equal stamps in the order
            // they were added.
            if (offset >= static_cast<uint32_t>(done) && offset < static_cast<uint32_t>(count) &&
                (due == m_events.end() || offset < due->time_stamp - block_start))
                due = it;
        }
        if (due == m_events.end()) break;
        const int32_t at = static_cast<int32_t>(due->time_stamp - block_start);
        // With count 64 and one event at offset 16, this processes 0 to 15, and the call after the
        // loop processes the other 48.
        if (at > done) Process(done, at - done);
        done = at;
        m_clock = block_start + static_cast<uint32_t>(at);
        // Copied and erased before delivery, since the module may add events while handling this
        // one, which would invalidate the iterator.
        const ModuleEvent event = *due;
        m_events.erase(due);
        Deliver(event);
        // The module may have been closed during delivery, leaving no record to process with.
        if (!m_record) return;
    }
    if (count > done) Process(done, count - done);
    m_clock = block_start + static_cast<uint32_t>(count);
}

std::vector<int32_t> HostedModule::CallOpcodes() const {
    std::vector<int32_t> opcodes;
    for (const HostCall& call : m_calls) opcodes.push_back(call.opcode);
    return opcodes;
}

intptr_t ZT_CDECL HostedModule::Callback(ModuleRecord* record, int32_t opcode, int32_t index,
                                         int32_t value, void* pointer, float opt) {
    auto* hosted = static_cast<HostedModule*>(record->host_handle);
    return hosted->Answer(opcode, index, value, pointer, opt);
}

HostCall HostCall::Of(const ModuleRecord* record, int32_t opcode, int32_t index, int32_t value,
                      void* pointer, float opt) {
    HostCall call{};
    call.opcode = opcode;
    call.index = index;
    call.value = value;
    call.pointer = reinterpret_cast<uintptr_t>(pointer);
    call.opt = opt;
    call.process_at_call = record ? record->process : nullptr;
    // The event lives on the module's stack: keep a copy.
    if (opcode == HOST_ADD_EVENT && pointer) std::memcpy(&call.event, pointer, sizeof call.event);
    return call;
}

intptr_t HostedModule::Answer(int32_t opcode, int32_t index, int32_t value, void* pointer, float opt) {
    const HostCall call = HostCall::Of(m_record, opcode, index, value, pointer, opt);
    m_calls.push_back(call);

    switch (opcode) {
    case HOST_GET_SAMPLE_CLOCK:
        return static_cast<intptr_t>(m_clock);
    case HOST_GET_PIN_COUNT:
        return PinCount();
    case HOST_GET_PIN_BUFFER:
        return reinterpret_cast<intptr_t>(Buffer(index));
    case HOST_ADD_EVENT:
        if (pointer) m_events.push_back(call.event);
        return 0;
    case HOST_SET_PIN_STATUS:
    case HOST_SET_PROCESS_FUNCTION:
    default:
        return 0;
    }
}

}  // namespace testhost
