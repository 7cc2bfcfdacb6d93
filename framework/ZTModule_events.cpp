// Timed events of ZTModule_base: delivery from the host and hand-over to it.
#include <cstring>

#include "ContractCheck.h"
#include "ZTModule_base.h"

namespace {
constexpr char kSource[] = "ZTModule_base";
}

void ZTModule_base::HandleEvent(ModuleEvent* e) noexcept {
    if (!ZT_CONTRACT(kSource, e != 0)) return;
    // The clock is asked for every event, whatever its type; a late or early
    // event is reported and still delivered.
    ZT_CONTRACT(kSource, e->time_stamp == SampleClock());

    switch (e->event_type) {
    case EV_PIN_STATUS: {
        // pointer_value is the pin index; one that is no int32_t names no pin.
        const int32_t index =
            e->pointer_value <= static_cast<uintptr_t>(INT32_MAX) ? static_cast<int32_t>(e->pointer_value) : -1;
        ZTPin* pin = GetPin(index);
        if (!pin) return;
        if (!ZT_CONTRACT(kSource, pin->IsBound())) return;
        pin->OnStatusUpdate(e->int_value);
        return;
    }
    case EV_DATA:
        OnDataEvent(e->time_stamp, e->int_value, static_cast<uint16_t>(e->extra_value & 0xFFFF));
        return;
    case EV_CALLBACK: {
        // Only an entry this object handed out through RequestCallback is
        // called: the host has no other routine of ours to name.
        const auto entry = reinterpret_cast<zt::CallbackEntry>(e->pointer_value);
        if (!ZT_CONTRACT(kSource, IsRequestedCallback(entry))) return;
        entry(static_cast<void*>(this));
        return;
    }
    default:
        return;
    }
}

void ZTModule_base::AddEvent(uint32_t p_time_stamp, int32_t event_type, int32_t int_value,
                             int32_t extra_value, uintptr_t pointer_value) noexcept {
    // Unsigned comparison; a stamp in the past is reported and handed over all the same.
    ZT_CONTRACT(kSource, p_time_stamp >= SampleClock());
    ModuleEvent event;
    std::memset(&event, 0, sizeof event);
    event.time_stamp = p_time_stamp;
    event.event_type = event_type;
    event.int_value = int_value;
    event.extra_value = extra_value;
    event.pointer_value = pointer_value;
    event.reserved = 0;
    // The host copies the record before it returns.
    CallHost(HOST_ADD_EVENT, 0, 0, &event, 0.0f);
}

void ZTModule_base::RequestCallback(uint32_t time_stamp, CallbackRoutine routine) noexcept {
    if (!IsRequestedCallback(routine.entry)) {
        int slot = 0;
        while (slot < kMaxCallbackRoutines && m_callbacks[slot]) ++slot;
        if (ZT_CONTRACT(kSource, slot < kMaxCallbackRoutines)) m_callbacks[slot] = routine.entry;
    }
    AddEvent(time_stamp, EV_CALLBACK, 0, 0, reinterpret_cast<uintptr_t>(routine.entry));
}

bool ZTModule_base::IsRequestedCallback(zt::CallbackEntry entry) const noexcept {
    if (!entry) return false;
    for (zt::CallbackEntry known : m_callbacks)
        if (known == entry) return true;
    return false;
}
