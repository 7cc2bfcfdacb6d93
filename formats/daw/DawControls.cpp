/*
 * Fits host values to kControlRanges: a value from a normalised form passes SnapNormalisedDefault
 * first, then TakeControl.
 */
#include "formats/daw/DawControls.h"

namespace krakle_daw {

float TakeControl(uint32_t control, float value) noexcept {
    if (control >= CONTROL_COUNT) return 0.0f;
    const ControlRange& range = kControlRanges[control];
    // NaN has to go first: it fails the comparisons below, so Follow would turn off instead of
    // taking its default of 1.
    if (value != value) return range.fallback;
    if (range.toggle) return value > 0.5f ? 1.0f : 0.0f;
    if (value < range.minimum) return range.minimum;
    if (value > range.maximum) return range.maximum;
    return value;
}

float SnapNormalisedDefault(uint32_t control, float value) noexcept {
    if (control != CONTROL_GAIN && control != CONTROL_RANGE && control != CONTROL_SPARSE && control != CONTROL_LEVEL) {
        return value;
    }
    const ControlRange& range = kControlRanges[control];
    // For Level this is 72 x 2^-24, about 0.0000043 dB.
    const double step = (static_cast<double>(range.maximum) - static_cast<double>(range.minimum)) * 0x1p-24;
    const double off = static_cast<double>(value) - static_cast<double>(range.fallback);
    return off >= -step && off <= step ? range.fallback : value;
}

}  // namespace krakle_daw
