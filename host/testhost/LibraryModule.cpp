/*
 * Collects a module's texts from the library, then makes a short-lived object just to ask for its
 * pins. The result is filled as the steps succeed, so a failure leaves what was learnt before it.
 */
#include "host/testhost/LibraryModule.h"

#include <cstring>

#include "host/testhost/HostedModule.h"

namespace testhost {

bool DescribeLibraryModule(const PluginLibrary& library, int32_t index, LibraryModule& module, std::string& error,
                           const DescribeStage& stage) {
    auto step = [&](const char* name) {
        if (stage) stage(name);
    };
    // Clears whatever an earlier description left in the caller's struct.
    module = LibraryModule();
    module.index = index;
    ModuleProperties properties;
    std::memset(&properties, 0, sizeof properties);
    step("getModuleProperties");
    if (library.getModuleProperties()(index, &properties) != 1) {
        error = "getModuleProperties(" + std::to_string(index) + ") does not describe a module";
        return false;
    }
    module.name = properties.name ? properties.name : "";
    module.identifier = properties.identifier ? properties.identifier : "";
    module.about = properties.about ? properties.about : "";
    module.flags = properties.flags;
    // Set before makeModule is tried, so that a caller can tell the two failures apart.
    module.listed = true;

    HostedModule::Options options;
    options.index = index;
    step("makeModule");
    std::unique_ptr<HostedModule> hosted = HostedModule::Create(library, options);
    if (!hosted) {
        error = "makeModule(" + std::to_string(index) + ", 1) gives no object";
        return false;
    }
    step("the pin query");
    module.pins = hosted->DescribePins();
    step("MOD_CLOSE");
    // Closed explicitly, so that it happens under the step just announced and not later in the
    // destructor.
    hosted->Close();
    return true;
}

}  // namespace testhost
