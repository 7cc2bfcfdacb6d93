// The ports of the Krakle LV2 plug-ins, and the values an input takes when
// the host leaves it unconnected. krakle.ttl describes the same indices,
// symbols and defaults. PortIndex names an instance's slot; it is the
// plug-in's port index too, except that the controls plug-in, which has no
// out_r, numbers position and follow 7 and 8 (ConnectPort maps them). The
// per-sample plug-in has ports 0 to 4, the controls plug-in 0 to 8, the
// stereo plug-in 0 to 9.
#ifndef KRAKLE_FORMATS_LV2_PORTLAYOUT_H
#define KRAKLE_FORMATS_LV2_PORTLAYOUT_H

#include <cstdint>

namespace krakle_lv2 {

enum PortIndex : uint32_t {
    PORT_GAIN = 0,       // "gain": audio input (per-sample) or control (the others)
    PORT_RANGE = 1,      // "range"
    PORT_SPARSE = 2,     // "sparse"
    PORT_OUT = 3,        // "out" (stereo: "out_l"): audio output
    PORT_SEED = 4,       // "seed": control input, 0 or 1 to 16777216
    PORT_LEVEL = 5,      // "level": control input, output level in dB
    PORT_LIMIT = 6,      // "limit": toggle, samples held within +-1 when on
    PORT_OUT_RIGHT = 7,  // "out_r": the stereo plug-in's right output
    PORT_POSITION = 8,   // "position": atom input, the host's time:Position
    PORT_FOLLOW = 9,     // "follow": toggle, the sequence follows the timeline when on
    PORT_COUNT = 10
};

constexpr uint32_t kPerSamplePortCount = 5;
constexpr uint32_t kControlsPortCount = 9;
constexpr uint32_t kStereoPortCount = 10;

// Full scale 1: the ZT module's defaults (10, 10, 7) suit a modular host's
// levels of 10, not a DAW's.
constexpr float kDefaultGain = 0.5f;
constexpr float kDefaultRange = 0.5f;
constexpr float kDefaultSparse = 0.4f;
constexpr float kDefaultSeed = 0.0f;
constexpr float kDefaultLevel = 0.0f;  // dB: the samples as the arithmetic gives them
constexpr float kDefaultLimit = 1.0f;  // on
constexpr float kDefaultFollow = 1.0f; // on

}  // namespace krakle_lv2

#endif
