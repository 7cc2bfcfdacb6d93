// The source of every input pin of a render: the --set NAME=VALUE options
// resolved against the module's pins, the pin's own default text for the rest.
#ifndef ZTHOST_PINSETTINGS_H
#define ZTHOST_PINSETTINGS_H

#include <string>
#include <vector>

#include "ModuleDescription.h"
#include "PinSource.h"

namespace zthost {

struct PinFeed {
    int32_t pin = 0;
    std::string name;
    PinSource source;
    bool from_default = false;
};

// The pin NAME names: a pin name, matched case-insensitively, or an index.
// ZthostError naming it and listing the module's pins when there is none.
const testhost::PinInfo& FindPin(const ModuleDescription& module, const std::string& name);

// One feed per float input pin, in pin order. A setting is "NAME=VALUE";
// ZthostError for a malformed one, an unknown pin, an output pin, a pin set
// twice or a bad value (parsed by PinSource::Parse). A pin that is not set
// takes its default text as a number, or 0 when it has none. allow_nonfinite
// lets NaN, infinite and out-of-range values through (PinSource::Parse).
std::vector<PinFeed> ResolvePinSettings(const ModuleDescription& module,
                                        const std::vector<std::string>& settings, bool allow_nonfinite = false);

}  // namespace zthost

#endif
