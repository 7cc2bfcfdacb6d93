// A module for framework tests: describes the pins it is given, records what
// the framework asks and tells it, and exposes the base's protected state.
#ifndef TESTS_SCRIPTEDMODULE_H
#define TESTS_SCRIPTEDMODULE_H

#include <cstring>
#include <vector>

#include "framework/ZTModule_base.h"

class ScriptedModule : public ZTModule_base {
public:
    using ZTModule_base::ZTModule_base;
    ~ScriptedModule() override {
        if (m_destroyed) *m_destroyed = true;
    }

    // Descriptions answered by GetPinProperties, one per pin.
    std::vector<PinProperties> descriptions;
    // Every index GetPinProperties was asked for, and the record as it arrived.
    std::vector<int32_t> queried;
    std::vector<PinProperties> arrived;
    // Status of each pin at the moment OnPinStatusChange ran.
    std::vector<std::pair<int32_t, int32_t>> status_changes;
    struct DataEvent {
        uint32_t time_stamp;
        int32_t value;
        uint16_t value16;
    };
    std::vector<DataEvent> data_events;
    int dispatch8 = 0;
    std::vector<std::pair<int32_t, void*>> dispatch12;
    int callbacks = 0;
    bool* m_destroyed = nullptr;

    bool GetPinProperties(int32_t index, PinProperties* properties) noexcept override {
        queried.push_back(index);
        arrived.push_back(*properties);
        if (index < 0 || static_cast<size_t>(index) >= descriptions.size()) return false;
        *properties = descriptions[static_cast<size_t>(index)];
        return true;
    }
    void OnPinStatusChange(ZTPin* pin) noexcept override {
        status_changes.emplace_back(pin->m_index, pin->m_status);
    }
    void OnDataEvent(uint32_t time_stamp, int32_t value, uint16_t value16) noexcept override {
        data_events.push_back({time_stamp, value, value16});
    }
    void OnDispatch8() noexcept override { ++dispatch8; }
    void OnDispatch12(int32_t index, void* pointer) noexcept override {
        dispatch12.emplace_back(index, pointer);
    }
    void Tick() noexcept { ++callbacks; }

    ZTPin* pins() const { return m_pins; }
    float samplerate() const { return m_samplerate; }

    static PinProperties Pin(int32_t datatype, void* value_address, int32_t flags = 0) {
        PinProperties p;
        std::memset(&p, 0, sizeof p);
        p.datatype = datatype;
        p.value_address = value_address;
        p.flags = flags;
        return p;
    }
};

#endif
