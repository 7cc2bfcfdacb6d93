// What a library says about one of its modules (the test host's description),
// with the file it came from, for zthost's commands and messages.
#ifndef ZTHOST_MODULEDESCRIPTION_H
#define ZTHOST_MODULEDESCRIPTION_H

#include <cstdint>
#include <memory>
#include <string>

#include "host/testhost/LibraryModule.h"
#include "host/testhost/PluginLibrary.h"

namespace zthost {

struct ModuleDescription : testhost::LibraryModule {
    std::string library;

    // "0 Gain, 1 Range, 2 Sparse, 3 Out"
    std::string PinList() const;
};

// Loads path through its two exports; ZthostError naming the file and the
// reason when it is missing or no plug-in of this format.
std::unique_ptr<testhost::PluginLibrary> LoadPluginLibrary(const std::string& path);

// Describes module index of library; ZthostError when the library has no such
// module or refuses to make one.
ModuleDescription DescribeModule(const testhost::PluginLibrary& library, int32_t index);

const char* DirectionName(int32_t direction);
// "DT_FSAMPLE" and the other data type names; "unknown" for other codes.
const char* DataTypeName(int32_t datatype);

}  // namespace zthost

#endif
