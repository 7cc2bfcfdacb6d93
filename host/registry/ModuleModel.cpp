#include "host/registry/ModuleModel.h"

namespace registry {

ModelState& ModuleModel::ThisThreadState() const {
    // Plain thread-local storage (no destructors to run at thread exit): one
    // slot per model the thread has used; a thread using more models than
    // slots shares the last slot between the extra ones, starting it afresh
    // on every switch.
    struct Slot {
        const ModuleModel* model;
        ModelState state;
    };
    constexpr int kSlots = 8;
    thread_local Slot slots[kSlots] = {};
    for (Slot& slot : slots) {
        if (slot.model == this) return slot.state;
        if (!slot.model) {
            slot.model = this;
            slot.state = FreshState();
            return slot.state;
        }
    }
    Slot& last = slots[kSlots - 1];
    last.model = this;
    last.state = FreshState();
    return last.state;
}

}  // namespace registry
