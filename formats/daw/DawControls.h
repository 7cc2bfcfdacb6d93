// The controls of the DAW plug-ins, the same in every format: each one's
// documented range and default, and how a value from a host or a saved state
// is taken. The numbering is the VST3/CLAP parameter order and never changes
// once released (docs/formats.md lists the ids each format shows).
#ifndef KRAKLE_FORMATS_DAW_DAWCONTROLS_H
#define KRAKLE_FORMATS_DAW_DAWCONTROLS_H

#include <cstdint>

namespace krakle_daw {

enum Control : uint32_t {
    CONTROL_GAIN = 0,    // the scale of the distribution's core, 0 to 1
    CONTROL_RANGE = 1,   // the bound of the samples, 0 to 1
    CONTROL_SPARSE = 2,  // 0: even noise over the range; 1.5: rare samples far out
    CONTROL_SEED = 3,    // 0: a sequence of the instance's own; N: a repeatable one
    CONTROL_LEVEL = 4,   // the output level in dB, -60 to +12
    CONTROL_FOLLOW = 5,  // on/off: with a seed, the sample at timeline frame F is fixed
    CONTROL_OVERS = 6,   // on/off: off (the default) holds every sample within +-1
    CONTROL_ENABLED = 7, // on/off: off fades to silence (the host's bypass)
    CONTROL_COUNT = 8
};

struct ControlRange {
    float minimum;
    float maximum;
    float fallback;  // the default: what NaN and an unset control give
    bool toggle;     // on above 0.5, off at or below
};

// Full scale 1: the ZT module's defaults (10, 10, 7) suit a modular host's
// levels of 10, not a DAW's. The seed's declared range is 0 to 999 (what a
// host's slider shows); values up to noise::kMaxSeed are taken as they are.
constexpr ControlRange kControlRanges[CONTROL_COUNT] = {
    {0.0f, 1.0f, 0.5f, false},         // gain
    {0.0f, 1.0f, 0.5f, false},         // range
    {0.0f, 1.5f, 0.4f, false},         // sparse
    {0.0f, 16777216.0f, 0.0f, false},  // seed
    {-60.0f, 12.0f, 0.0f, false},      // level
    {0.0f, 1.0f, 1.0f, true},          // follow
    {0.0f, 1.0f, 0.0f, true},          // overs
    {0.0f, 1.0f, 1.0f, true},          // enabled
};
constexpr float kSeedDisplayMaximum = 999.0f;

// A host's value for a control as the plug-in takes it: NaN gives the
// default, anything else (infinities too) is clamped to the range, and a
// toggle becomes exactly 0 or 1. An id past the last control gives 0.
float TakeControl(uint32_t control, float value) noexcept;

// A host's value that came through a normalised 0-to-1 form of the control
// (VST3's): within (maximum - minimum) x 2^-24 of the control's default,
// one step of that form in float precision (DPF works out the default's
// form in float, and so do hosts that keep their automation in float), it
// is the default itself, so that a host's reset to the default gives the
// default to the bit (Level 0 dB: the samples untouched). Gain, Range,
// Sparse and Level only: the seed and the toggles come rounded. Anything
// else is returned as it is, for TakeControl.
float SnapNormalisedDefault(uint32_t control, float value) noexcept;

}  // namespace krakle_daw

#endif
