// ZTModule_base: the root of every module object. It owns the record the host
// holds, wraps the host's callback, keeps the host's audio settings, owns the
// pin array and the selected process routine, and turns the host's dispatcher
// opcodes and events into virtual operations with neutral defaults, so a
// module overrides only what it needs.
//
// Threads: every operation runs on the thread of the host call that leads to
// it; calls into one object must not overlap. Nothing here locks.
#ifndef KRAKLE_FRAMEWORK_ZTMODULE_BASE_H
#define KRAKLE_FRAMEWORK_ZTMODULE_BASE_H

#include <cstdint>

#include "boundary/HostCallback.h"
#include "boundary/ModuleEvent.h"
#include "boundary/ModuleRecord.h"
#include "boundary/PinProperties.h"
#include "Routines.h"
#include "ZTPin.h"

class ZTModule_base {
public:
    // Stores the callback (may be null: every host call then yields 0) and
    // builds the record. Makes no host call.
    ZTModule_base(ZTHostCallback host_callback, void* host_handle) noexcept;
    virtual ~ZTModule_base();

    ZTModule_base(const ZTModule_base&) = delete;
    ZTModule_base& operator=(const ZTModule_base&) = delete;
    ZTModule_base(ZTModule_base&&) = delete;
    ZTModule_base& operator=(ZTModule_base&&) = delete;

    // Virtual operations, in slot order.

    // A pin stored a new status from the host; the pin's m_status holds it.
    virtual void OnPinStatusChange(ZTPin* pin) noexcept;
    // Delivers a timed event by its type (pin status, data, callback).
    virtual void HandleEvent(ModuleEvent* e) noexcept;
    // Answers one dispatcher opcode; MOD_CLOSE deletes the object.
    virtual int32_t Dispatcher(int32_t opcode, int32_t index, int32_t value, void* pointer,
                               float opt) noexcept;
    // MOD_OPEN. The base sets up the pins; its result is not looked at.
    virtual bool Open() noexcept;
    // MOD_CLOSE, just before the object is deleted.
    virtual void Close() noexcept;
    virtual void ReservedA(int32_t first, int32_t second) noexcept;
    virtual void SetSampleRate(float samplerate) noexcept;
    virtual void SetBlockSize(int32_t blocksize) noexcept;
    virtual float GetSampleRate() noexcept;
    virtual int32_t GetBlockSize() noexcept;
    // Describes pin index into properties; false (and nothing written) for an
    // index the module does not describe. The base describes no pins.
    virtual bool GetPinProperties(int32_t index, PinProperties* properties) noexcept;
    virtual bool ReservedB(int32_t value) noexcept;
    virtual bool ReservedC(int32_t value) noexcept;
    virtual void OnDispatch8() noexcept;
    // An EV_DATA event: its time stamp, int value and the low 16 bits of its extra value.
    virtual void OnDataEvent(uint32_t time_stamp, int32_t value, uint16_t value16) noexcept;
    virtual void OnDispatch12(int32_t index, void* pointer) noexcept;

    // Calls the host with this object's record; 0 without a callback.
    intptr_t CallHost(int32_t opcode, int32_t index, int32_t value, void* pointer,
                      float opt) noexcept;
    // The host's sample clock of this moment; never cached.
    uint32_t SampleClock() noexcept;
    // The pin at index. Contract: the pins exist and index names one of them;
    // otherwise the check is reported and the answer is null.
    ZTPin* GetPin(int32_t index) noexcept;
    // The length of the pin array; 0 before Open.
    int32_t GetPinCount() const noexcept;
    // Selects the routine the host calls to process audio and tells the host.
    void SetProcessFunction(ProcessRoutine routine) noexcept;
    ProcessRoutine GetProcessFunction() const noexcept { return m_processfunction; }

    // Hands one event to the host. Contract: p_time_stamp is not in the past.
    void AddEvent(uint32_t p_time_stamp, int32_t event_type, int32_t int_value,
                  int32_t extra_value, uintptr_t pointer_value) noexcept;
    // Has routine called on this object when the host's clock reaches time_stamp.
    void RequestCallback(uint32_t time_stamp, CallbackRoutine routine) noexcept;

    // The base's Open: asks the host for the pin count and binds the pins
    // from the module's descriptions.
    void SetupPins() noexcept;

    ModuleRecord* GetRecord() noexcept { return &m_record; }

    // The base's own process routine: does nothing.
    void DefaultProcess(int32_t start, int32_t count) noexcept;

protected:
    ZTHostCallback ztaudioMaster;
    ModuleRecord m_record;
    float m_samplerate;
    int32_t m_blocksize;
    ZTPin* m_pins;
    ProcessRoutine m_processfunction;

private:
    void ReleasePins() noexcept;
    bool IsRequestedCallback(zt::CallbackEntry entry) const noexcept;

    // Entries handed to the host through RequestCallback; an EV_CALLBACK event
    // may only name one of these.
    static constexpr int kMaxCallbackRoutines = 8;
    zt::CallbackEntry m_callbacks[kMaxCallbackRoutines] = {};
};

extern "C" {
// The record's dispatcher entry: the object's Dispatcher, result unchanged.
int32_t ZT_CDECL DispatcherEntry(ModuleRecord* record, int32_t opcode, int32_t index,
                                 int32_t value, void* pointer, float opt) noexcept;
// The record's event entry: the object's HandleEvent.
void ZT_CDECL EventEntry(void* object, ModuleEvent* event) noexcept;
}

#endif
