#include "formats/daw/DawControls.h"

namespace krakle_daw {

float TakeControl(uint32_t control, float value) noexcept {
    if (control >= CONTROL_COUNT) return 0.0f;
    const ControlRange& range = kControlRanges[control];
    if (value != value) return range.fallback;
    if (range.toggle) return value > 0.5f ? 1.0f : 0.0f;
    if (value < range.minimum) return range.minimum;
    if (value > range.maximum) return range.maximum;
    return value;
}

}  // namespace krakle_daw
