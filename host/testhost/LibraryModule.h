// What a library says about one of its modules: the texts getModuleProperties
// reports and the pins an object of it describes through
// MOD_GET_PIN_PROPERTIES. The one description zthost and ztvalidate share.
#ifndef HOST_TESTHOST_LIBRARYMODULE_H
#define HOST_TESTHOST_LIBRARYMODULE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/testhost/PinInfo.h"
#include "host/testhost/PluginLibrary.h"

namespace testhost {

struct LibraryModule {
    int32_t index = 0;
    std::string name;
    std::string identifier;
    std::string about;
    int32_t flags = 0;
    // getModuleProperties described it: a failed description with this set
    // failed at makeModule.
    bool listed = false;
    // As one object described them; the object is closed again, so a pin's
    // value_address tells only whether it names a member (null or not).
    std::vector<PinInfo> pins;
};

// Describes module index of library through one object (made, described,
// closed). False with a reason when getModuleProperties does not describe
// it or makeModule gives no object. stage, when given, is told each step
// before it is taken: "getModuleProperties", "makeModule", "the pin query",
// "MOD_CLOSE" (so a caller can say where a module that never returned stopped).
using DescribeStage = std::function<void(const char* step)>;
bool DescribeLibraryModule(const PluginLibrary& library, int32_t index, LibraryModule& module, std::string& error,
                           const DescribeStage& stage = DescribeStage());

}  // namespace testhost

#endif
