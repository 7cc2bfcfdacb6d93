// A plug-in library as the host sees it: its two exports, found by name in a
// library loaded at run time (dlopen / LoadLibrary), or functions linked in.
#ifndef HOST_TESTHOST_PLUGINLIBRARY_H
#define HOST_TESTHOST_PLUGINLIBRARY_H

#include <memory>
#include <string>

#include "boundary/Exports.h"

namespace testhost {

class PluginLibrary {
public:
    // Loads path and finds both exports. Null with a reason in error (the
    // file named) when the file is missing, not a library, or lacks an export.
    static std::unique_ptr<PluginLibrary> Load(const std::string& path, std::string& error);

    // The exports of a library linked into this program.
    static std::unique_ptr<PluginLibrary> Linked(ZTGetModulePropertiesFn get_properties,
                                                 ZTMakeModuleFn make_module);

    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    ZTGetModulePropertiesFn getModuleProperties() const { return m_get_properties; }
    ZTMakeModuleFn makeModule() const { return m_make_module; }
    const std::string& path() const { return m_path; }

private:
    PluginLibrary() = default;
    void* m_handle = nullptr;
    ZTGetModulePropertiesFn m_get_properties = nullptr;
    ZTMakeModuleFn m_make_module = nullptr;
    std::string m_path;
};

}  // namespace testhost

#endif
