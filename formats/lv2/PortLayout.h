// The ports both Krakle LV2 plug-ins share, by index, and the values an input
// takes when the host leaves it unconnected. krakle.ttl.in describes the
// same indices, symbols and defaults.
#ifndef KRAKLE_FORMATS_LV2_PORTLAYOUT_H
#define KRAKLE_FORMATS_LV2_PORTLAYOUT_H

#include <cstdint>

namespace krakle_lv2 {

enum PortIndex : uint32_t {
    PORT_GAIN = 0,    // "gain": audio input (per-sample) or control (controls)
    PORT_RANGE = 1,   // "range"
    PORT_SPARSE = 2,  // "sparse"
    PORT_OUT = 3,     // "out": audio output
    PORT_SEED = 4,    // "seed": control input, 0 or 1 to 16777216
    PORT_COUNT = 5
};

// Full scale 1: the ZT module's defaults (10, 10, 7) suit a modular host's
// levels of 10, not a DAW's.
constexpr float kDefaultGain = 0.5f;
constexpr float kDefaultRange = 0.5f;
constexpr float kDefaultSparse = 0.4f;
constexpr float kDefaultSeed = 0.0f;

}  // namespace krakle_lv2

#endif
