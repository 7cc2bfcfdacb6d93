#include "ModuleInfo.h"

#include <cstdlib>
#include <cstring>

namespace ztvalidate {

bool ModuleInfo::Probe(const zthost::PluginLibrary& library, ModuleInfo& info, std::string& error) {
    ModuleProperties properties;
    std::memset(&properties, 0, sizeof properties);
    if (library.getModuleProperties()(0, &properties) != 1) {
        error = "getModuleProperties(0) does not describe a module";
        return false;
    }
    info.name = properties.name ? properties.name : "";
    info.identifier = properties.identifier ? properties.identifier : "";

    auto hosted = zthost::HostedModule::Create(library);
    if (!hosted) {
        error = "makeModule(0, 1) gives no object";
        return false;
    }
    info.pins = hosted->DescribePins();
    hosted->Close();

    for (const zthost::PinInfo& pin : info.pins) {
        float value = 1.0f;
        if (pin.has_default) {
            char* end = nullptr;
            const double parsed = std::strtod(pin.default_text.c_str(), &end);
            if (end != pin.default_text.c_str()) value = static_cast<float>(parsed);
        }
        info.defaults.push_back(value);
        if (!pin.value_address || (pin.flags & PIN_AUTODUPLICATE)) info.host_buffers = true;
        if (pin.datatype != DT_FSAMPLE || !pin.value_address) continue;
        (pin.direction == PIN_OUTPUT ? info.outputs : info.inputs).push_back(pin.index);
    }

    auto find = [&](const char* name, int direction) {
        for (const zthost::PinInfo& pin : info.pins)
            if (pin.name == name && pin.direction == direction && pin.datatype == DT_FSAMPLE &&
                pin.value_address)
                return pin.index;
        return -1;
    };
    info.gain = find("Gain", PIN_INPUT);
    info.range = find("Range", PIN_INPUT);
    info.sparse = find("Sparse", PIN_INPUT);
    info.out = find("Out", PIN_OUTPUT);
    info.krakle = info.name == "Krakle" && info.gain >= 0 && info.range >= 0 && info.sparse >= 0 &&
                  info.out >= 0 && info.outputs.size() == 1;
    return true;
}

std::string ModuleInfo::PinName(int pin) const {
    if (pin >= 0 && static_cast<std::size_t>(pin) < pins.size() && !pins[static_cast<std::size_t>(pin)].name.empty())
        return pins[static_cast<std::size_t>(pin)].name;
    return "pin " + std::to_string(pin);
}

std::string ModuleInfo::Headline() const {
    std::string text = "\"" + name + "\" (" + identifier + "), " + std::to_string(pins.size()) +
                       " pins: " + std::to_string(inputs.size()) + " audio in, " +
                       std::to_string(outputs.size()) + " audio out; ";
    text += krakle ? "output compared with the Krakle model"
                   : "no model for this module: output checked for the contract only";
    return text;
}

}  // namespace ztvalidate
