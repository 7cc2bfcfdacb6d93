// What the validator learns about a library before the checks run: the
// module's texts and pin descriptions, which pins carry audio in and out,
// and whether it is Krakle, whose output can be compared with a model.
#ifndef KRAKLE_VALIDATE_MODULEINFO_H
#define KRAKLE_VALIDATE_MODULEINFO_H

#include <string>
#include <vector>

#include "HostedModule.h"
#include "PluginLibrary.h"

namespace ztvalidate {

struct ModuleInfo {
    std::string name;
    std::string identifier;
    std::vector<zthost::PinInfo> pins;  // as MOD_GET_PIN_PROPERTIES describes them
    std::vector<int> inputs;            // audio (DT_FSAMPLE) input pins with a bound member
    std::vector<int> outputs;           // audio output pins with a bound member
    std::vector<float> defaults;        // per pin: its default text as a number, else 1
    bool host_buffers = false;          // some pin asks the host for its buffer

    // Krakle's pins, when the module is Krakle: its output is then compared
    // with the model on every call.
    bool krakle = false;
    int gain = -1, range = -1, sparse = -1, out = -1;

    // Describes module 0 of library through one object (made, described,
    // closed). False with a reason when the library offers no usable module.
    static bool Probe(const zthost::PluginLibrary& library, ModuleInfo& info, std::string& error);

    std::string PinName(int pin) const;
    // One line: name, identifier, pins, and whether the model applies.
    std::string Headline() const;
};

}  // namespace ztvalidate

#endif
