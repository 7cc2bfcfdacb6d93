// What the validator learns about a library before the checks run: the
// module's texts and pin descriptions, which pins carry audio in and out,
// and what the module registry knows of it (its model, whose output every
// call is compared with).
#ifndef ZTVALIDATE_MODULEINFO_H
#define ZTVALIDATE_MODULEINFO_H

#include <string>
#include <vector>

#include "host/registry/ModuleRegistry.h"
#include "host/testhost/LibraryModule.h"
#include "host/testhost/PinInfo.h"
#include "host/testhost/PluginLibrary.h"

namespace ztvalidate {

struct ModuleInfo {
    std::string name;
    std::string identifier;
    std::vector<testhost::PinInfo> pins;  // as MOD_GET_PIN_PROPERTIES describes them
    std::vector<int> inputs;            // audio (DT_FSAMPLE) input pins with a bound member
    std::vector<int> outputs;           // audio output pins with a bound member
    std::vector<float> defaults;        // per pin: its default value (PinInfo::DefaultValue)
    bool host_buffers = false;          // some pin asks the host for its buffer

    // The registry's entry for the identifier; null for a module it does not know.
    const registry::KnownModule* known = nullptr;
    // The model's pins as indices, in its order, when the module has a model
    // and every pin the model names is an audio pin of the module with a
    // bound member; empty otherwise.
    std::vector<int> model_inputs, model_outputs;

    // Describes module 0 of library through one object (made, described,
    // closed). False with a reason when the library offers no usable module.
    // stage hears each step of it (see testhost::DescribeLibraryModule).
    static bool Probe(const testhost::PluginLibrary& library, ModuleInfo& info, std::string& error,
                      const testhost::DescribeStage& stage = testhost::DescribeStage());

    // The model every output is compared with; null when none applies.
    const registry::ModuleModel* model() const { return model_outputs.empty() ? nullptr : known->model; }
    // Built on the framework, by the registry.
    bool framework() const { return known && known->framework; }

    std::string PinName(int pin) const;
    // One line: name, identifier, pins, and whether a model applies.
    std::string Headline() const;
};

}  // namespace ztvalidate

#endif
