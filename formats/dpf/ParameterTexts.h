// The texts DPF's wrappers show for the DAW core's controls, in control
// order (formats/daw/DawControls.h). The symbol is the key of a parameter in
// DPF's saved state: it never changes once released.
#ifndef KRAKLE_DPF_PARAMETERTEXTS_H
#define KRAKLE_DPF_PARAMETERTEXTS_H

#include <cstdint>

#include "formats/daw/DawControls.h"

namespace krakle_dpf {

struct ParameterText {
    const char* name;
    const char* short_name;
    const char* symbol;
    const char* unit;
};

// Bypass is DPF's designated bypass parameter, whose texts DPF sets (these).
constexpr ParameterText kParameterTexts[krakle_daw::CONTROL_COUNT] = {
    {"Gain", "Gain", "gain", ""},
    {"Range", "Range", "range", ""},
    {"Sparse", "Sparse", "sparse", ""},
    {"Seed", "Seed", "seed", ""},
    {"Level", "Level", "level", "dB"},
    {"Follow timeline", "Follow", "follow", ""},
    {"Allow overs", "Overs", "overs", ""},
    {"Bypass", "Bypass", "dpf_bypass", ""},
};

// Whole-numbered parameters (the on/off ones and the seed): DPF saves them
// as integers.
constexpr bool IsIntegerParameter(uint32_t index) {
    return index < krakle_daw::CONTROL_COUNT &&
           (krakle_daw::kControlRanges[index].toggle || index == krakle_daw::CONTROL_SEED);
}

}  // namespace krakle_dpf

#endif
