#include "host/testhost/LibraryModule.h"

#include <cstring>

#include "host/testhost/HostedModule.h"

namespace testhost {

bool DescribeLibraryModule(const PluginLibrary& library, int32_t index, LibraryModule& module, std::string& error) {
    module = LibraryModule();
    module.index = index;
    ModuleProperties properties;
    std::memset(&properties, 0, sizeof properties);
    if (library.getModuleProperties()(index, &properties) != 1) {
        error = "getModuleProperties(" + std::to_string(index) + ") does not describe a module";
        return false;
    }
    module.name = properties.name ? properties.name : "";
    module.identifier = properties.identifier ? properties.identifier : "";
    module.about = properties.about ? properties.about : "";
    module.flags = properties.flags;
    module.listed = true;

    HostedModule::Options options;
    options.index = index;
    std::unique_ptr<HostedModule> hosted = HostedModule::Create(library, options);
    if (!hosted) {
        error = "makeModule(" + std::to_string(index) + ", 1) gives no object";
        return false;
    }
    module.pins = hosted->DescribePins();
    hosted->Close();
    return true;
}

}  // namespace testhost
