// The ports of the Krakle LV2 plug-ins: what each index of each plug-in is.
// krakle.ttl describes the same indices, symbols and defaults (the defaults
// are the DAW core's, formats/daw/DawControls.h). Indices and symbols are
// what saved sessions and presets hold: they never change. The old "limit"
// toggle (index 6) is gone: index 6 is now the latency output, and the
// limit's place is taken by "overs" (off by default), the last port, so that
// a session saved with "limit" loads limited whatever value it held, and a
// host that gives controls in order (ecasound) and leaves the rest at 0
// limits unless told otherwise.
#ifndef KRAKLE_FORMATS_LV2_PORTLAYOUT_H
#define KRAKLE_FORMATS_LV2_PORTLAYOUT_H

#include <cstdint>

#include "formats/daw/DawControls.h"

namespace krakle_lv2 {

enum class PortRole : uint8_t {
    CONTROL,    // a control input: the DAW core's control
    CV,         // the per-sample plug-in's gain, range or sparse, sample by sample
    OUT_LEFT,   // "out" or "out_l": audio output
    OUT_RIGHT,  // "out_r"
    POSITION,   // "position": atom input, the host's time:Position
    LATENCY,    // "latency": control output, always 0 (Krakle has no latency)
};

struct Port {
    PortRole role;
    uint32_t control;  // CONTROL: its krakle_daw::Control; CV: gain 0, range 1, sparse 2
};

using krakle_daw::CONTROL_ENABLED;
using krakle_daw::CONTROL_FOLLOW;
using krakle_daw::CONTROL_GAIN;
using krakle_daw::CONTROL_LEVEL;
using krakle_daw::CONTROL_OVERS;
using krakle_daw::CONTROL_RANGE;
using krakle_daw::CONTROL_SEED;
using krakle_daw::CONTROL_SPARSE;

// Krakle CV: gain, range, sparse (CV inputs), out, seed.
constexpr Port kPerSamplePorts[] = {
    {PortRole::CV, 0}, {PortRole::CV, 1}, {PortRole::CV, 2}, {PortRole::OUT_LEFT, 0},
    {PortRole::CONTROL, CONTROL_SEED},
};

// Krakle: gain, range, sparse, out, seed, level, latency, position, follow, enabled, overs.
constexpr Port kMonoPorts[] = {
    {PortRole::CONTROL, CONTROL_GAIN},    {PortRole::CONTROL, CONTROL_RANGE},
    {PortRole::CONTROL, CONTROL_SPARSE},  {PortRole::OUT_LEFT, 0},
    {PortRole::CONTROL, CONTROL_SEED},    {PortRole::CONTROL, CONTROL_LEVEL},
    {PortRole::LATENCY, 0},               {PortRole::POSITION, 0},
    {PortRole::CONTROL, CONTROL_FOLLOW},  {PortRole::CONTROL, CONTROL_ENABLED},
    {PortRole::CONTROL, CONTROL_OVERS},
};

// Krakle Stereo: gain, range, sparse, out_l, seed, level, latency, out_r,
// position, follow, enabled, overs.
constexpr Port kStereoPorts[] = {
    {PortRole::CONTROL, CONTROL_GAIN},    {PortRole::CONTROL, CONTROL_RANGE},
    {PortRole::CONTROL, CONTROL_SPARSE},  {PortRole::OUT_LEFT, 0},
    {PortRole::CONTROL, CONTROL_SEED},    {PortRole::CONTROL, CONTROL_LEVEL},
    {PortRole::LATENCY, 0},               {PortRole::OUT_RIGHT, 0},
    {PortRole::POSITION, 0},              {PortRole::CONTROL, CONTROL_FOLLOW},
    {PortRole::CONTROL, CONTROL_ENABLED}, {PortRole::CONTROL, CONTROL_OVERS},
};

constexpr uint32_t kMaxPortCount = sizeof kStereoPorts / sizeof kStereoPorts[0];

}  // namespace krakle_lv2

#endif
