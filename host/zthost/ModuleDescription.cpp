/*
 * Loads a plug-in library and describes one of its modules, turning failures into ZthostError
 * messages that name the file or the module. LoadPluginLibrary comes first, and DescribeModule
 * then works on the library it returned. The name functions turn pin codes into fixed words for
 * the text and JSON reports.
 */
#include "ModuleDescription.h"

#include "InputFile.h"
#include "host/testhost/LibraryFormat.h"
#include "ZthostError.h"

namespace zthost {

std::string ModuleDescription::PinList() const {
    std::string list;
    for (const testhost::PinInfo& pin : pins) {
        if (!list.empty()) list += ", ";
        list += std::to_string(pin.index) + " " + pin.name;
    }
    return list.empty() ? "(none)" : list;
}

// The caller gets a loaded library or an exception, not a null pointer, so RunInfo can dereference
// the result unchecked.
std::unique_ptr<testhost::PluginLibrary> LoadPluginLibrary(const std::string& path) {
    RequireRegularFile(path, "the module library");
    std::string error;
    std::unique_ptr<testhost::PluginLibrary> library = testhost::PluginLibrary::Load(path, error);
    if (library) return library;
    // The loader's own reason ("invalid ELF header") misleads for a library
    // built for another platform: name what the file is.
    const std::string foreign = testhost::ForeignLibraryExplanation(path, "zthost");
    if (!foreign.empty()) throw ZthostError(foreign);
    throw ZthostError(error);
    return library;
}

ModuleDescription DescribeModule(const testhost::PluginLibrary& library, int32_t index) {
    ModuleDescription description;
    std::string error;
    if (!testhost::DescribeLibraryModule(library, index, description, error)) {
        // listed tells the two failures apart: it is false when the library does not know the
        // index, and true when it knows the module but would not make one.
        if (!description.listed)
            throw ZthostError(library.path() + ": there is no module " + std::to_string(index) +
                              " (getModuleProperties did not answer 1)");
        throw ZthostError(library.path() + ": makeModule refused module " + std::to_string(index));
    }
    for (testhost::PinInfo& pin : description.pins) pin.value_address = nullptr;  // the object is gone
    description.library = library.path();
    return description;
}

const char* DirectionName(int32_t direction) {
    switch (direction) {
    case PIN_INPUT: return "input";
    case PIN_OUTPUT: return "output";
    default: return "unknown";
    }
}

// Unknown codes share one word, so the JSON report gives the number beside the name.
const char* DataTypeName(int32_t datatype) {
    switch (datatype) {
    case DT_LOCAL16: return "DT_LOCAL16";
    case DT_NOSTORE1: return "DT_NOSTORE1";
    case DT_NOSTORE2: return "DT_NOSTORE2";
    case DT_NOSTORE3: return "DT_NOSTORE3";
    case DT_LOCAL8: return "DT_LOCAL8";
    case DT_FSAMPLE: return "DT_FSAMPLE";
    case DT_LOCAL32: return "DT_LOCAL32";
    default: return "unknown";
    }
}

}  // namespace zthost
