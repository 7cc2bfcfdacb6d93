/*
 * Gathers what the checks need to know about module 0: its texts, the default of each pin, the
 * audio pins to wire and the registry's model, if its pins fit. Probe fills the structure once;
 * PinName and Headline then only read it for messages. Probe appends to the lists without clearing
 * them, so it needs a fresh ModuleInfo.
 */
#include "host/validate/ModuleInfo.h"

#include "host/testhost/LibraryModule.h"

namespace ztvalidate {

bool ModuleInfo::Probe(const testhost::PluginLibrary& library, ModuleInfo& info, std::string& error,
                       const testhost::DescribeStage& stage) {
    testhost::LibraryModule module;
    if (!testhost::DescribeLibraryModule(library, 0, module, error, stage)) return false;
    info.name = module.name;
    info.identifier = module.identifier;
    info.pins = module.pins;

    for (const testhost::PinInfo& pin : info.pins) {
        // Pushed before any pin is skipped, so defaults can be indexed by pin number.
        info.defaults.push_back(static_cast<float>(pin.DefaultValue()));
        if (!pin.value_address || (pin.flags & PIN_AUTODUPLICATE)) info.host_buffers = true;
        if (pin.datatype != DT_FSAMPLE || !pin.value_address) continue;
        (pin.direction == PIN_OUTPUT ? info.outputs : info.inputs).push_back(pin.index);
    }

    info.known = registry::FindKnownModule(info.identifier);
    // A module without a model is still a success; it is checked for the contract only.
    if (!info.known || !info.known->model) return true;
    // The model's pins by name among the audio pins with a member.
    auto find = [&](const std::vector<std::string>& names, const std::vector<int>& audio, std::vector<int>& found) {
        for (const std::string& name : names) {
            int index = -1;
            // There is no break, so of several pins with the same name the last one is taken.
            for (int pin : audio)
                if (info.pins[static_cast<std::size_t>(pin)].name == name) index = pin;
            if (index < 0) return false;
            found.push_back(index);
        }
        return true;
    };
    // Filled apart from info because a failed search can leave a list half built; info gets both
    // lists or neither.
    std::vector<int> model_inputs, model_outputs;
    // Inputs the model does not name are allowed, but the outputs must match in number: a model
    // with one output is not applied to a module with two.
    if (find(info.known->model->InputPins(), info.inputs, model_inputs) &&
        find(info.known->model->OutputPins(), info.outputs, model_outputs) && !model_outputs.empty() &&
        model_outputs.size() == info.outputs.size()) {
        info.model_inputs = model_inputs;
        info.model_outputs = model_outputs;
    }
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
    if (model())
        text += "output compared with the model the module registry holds for " + identifier;
    else if (known && known->model)
        text += "its pins do not match the registry's model: output checked for the contract only";
    else
        text += "no model for this module: output checked for the contract only";
    return text;
}

}  // namespace ztvalidate
