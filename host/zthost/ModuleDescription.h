// What a library says about one of its modules: the texts getModuleProperties
// reports and the pins an instance describes through MOD_GET_PIN_PROPERTIES.
#ifndef KRAKLE_ZTHOST_MODULEDESCRIPTION_H
#define KRAKLE_ZTHOST_MODULEDESCRIPTION_H

#include <cstdint>
#include <string>
#include <vector>

#include "HostedModule.h"
#include "PluginLibrary.h"

namespace zthost {

struct ModuleDescription {
    std::string library;
    int32_t index = 0;
    std::string name;
    std::string identifier;
    std::string about;
    int32_t flags = 0;
    std::vector<PinInfo> pins;

    // "0 Gain, 1 Range, 2 Sparse, 3 Out"
    std::string PinList() const;
};

// Loads path through its two exports; ZthostError naming the file and the
// reason when it is missing or no plug-in of this format.
std::unique_ptr<PluginLibrary> LoadPluginLibrary(const std::string& path);

// Describes module index of library; ZthostError when the library has no such
// module or refuses to make one.
ModuleDescription DescribeModule(const PluginLibrary& library, int32_t index);

const char* DirectionName(int32_t direction);
// "DT_FSAMPLE" and the other data type names; "unknown" for other codes.
const char* DataTypeName(int32_t datatype);

}  // namespace zthost

#endif
