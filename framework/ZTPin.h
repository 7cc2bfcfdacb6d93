// ZTPin: a module object's end of one connection in the host's graph. It binds
// a host pin number to the variable that holds the pin's value, reports the
// module's status changes for the pin to the host and takes the host's status
// changes. Pins are created only by SetupPins, as elements of the module's pin
// array, and own nothing.
#ifndef KRAKLE_FRAMEWORK_ZTPIN_H
#define KRAKLE_FRAMEWORK_ZTPIN_H

#include <cstdint>

#include "boundary/PinProperties.h"

class ZTModule_base;

class ZTPin {
public:
    // Creates an unbound pin: no module, no variable, until Init.
    ZTPin() noexcept = default;
    virtual ~ZTPin() = default;

    ZTPin(const ZTPin&) = delete;
    ZTPin& operator=(const ZTPin&) = delete;

    // Binds the pin. With a variable, the pin uses it and asks the host
    // nothing; without one it sets up storage of its own by data type (a
    // DT_FSAMPLE pin asks the host for its buffer once, here).
    void Init(ZTModule_base* module, int32_t index, int32_t datatype, void* variable) noexcept;

    // Tells the host that this pin's status becomes status at sampleclock.
    // Returns the host's answer; m_status does not change.
    int32_t TransmitStatusChange(uint32_t sampleclock, int32_t status) noexcept;

    // Takes a new status from the host (EV_PIN_STATUS) and tells the module.
    // A momentary status is visible only while the module is told.
    void OnStatusUpdate(int32_t status) noexcept;

    // Pin operations no module of this library calls; kept for modules that do.
    int32_t TransmitValueChange(uint32_t sampleclock, int32_t value) noexcept;
    bool QueryPin() noexcept;
    float GetCurrentSample() noexcept;

    bool IsBound() const noexcept { return m_module != nullptr; }

    // Read by modules, e.g. m_status while OnPinStatusChange runs.
    void* m_variable = nullptr;       // where the pin's value lives, or null
    ZTModule_base* m_module = nullptr;  // owning module; null while unbound
    int32_t m_index = 0;              // position in m_pins, pin number for the host
    int32_t m_status = STATUS_NONE;   // last status the host gave
    int32_t m_datatype = 0;           // DT_ code
    union LocalValue {
        int16_t value16;
        int8_t value8;
        int32_t value32;
        float* samples;  // DT_FSAMPLE: the pin's buffer from the host
    } m_localvalue{};
};

#endif
