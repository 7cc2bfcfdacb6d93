/*
 * Opens a plug-in with the system's loader and keeps its two entry points beside the handle. The
 * three helpers at the top hide the difference between Windows and dlopen systems, so the class
 * itself is the same on both. The object owns the handle: function pointers taken from a loaded
 * library are valid only while it lives.
 */
#include "host/testhost/PluginLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <fstream>

namespace testhost {
namespace {

#if defined(_WIN32)
void* OpenLibrary(const std::string& path, std::string& reason) {
    HMODULE handle = LoadLibraryA(path.c_str());
    if (!handle) {
        // Read at once, because later system calls may overwrite the error code.
        const DWORD code = GetLastError();
        reason = "LoadLibrary failed with error " + std::to_string(code);
        // The system's words for it, e.g. an exception in the library's start-up.
        char text[256] = {};
        DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                      text, sizeof text, nullptr);
        // System messages usually end in a full stop and a line break, which would spoil the
        // parentheses added below.
        while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ' ||
                              text[length - 1] == '.'))
            text[--length] = 0;
        if (length > 0) reason += " (" + std::string(text) + ")";
    }
    return reinterpret_cast<void*>(handle);
}
void* FindSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void CloseLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* OpenLibrary(const std::string& path, std::string& reason) {
    // A bare file name means the file here, not a search of the library path.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes an unresolved function fail here with a reason instead of at its first call.
    // RTLD_LOCAL keeps this library's symbols from resolving those of libraries loaded later,
    // which matters as plug-ins export the same names.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* message = dlerror();
        reason = message ? message : "dlopen failed";
    }
    return handle;
}
void* FindSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void CloseLibrary(void* handle) { dlclose(handle); }
#endif

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string& error) {
    // Tried first so that a missing file gets a plain message and not the loader's. The stream is
    // a temporary and is closed again before loading.
    if (!std::ifstream(path, std::ios::binary)) {
        error = path + ": cannot open the file (missing or unreadable)";
        return nullptr;
    }
    std::string reason;
    void* handle = OpenLibrary(path, reason);
    if (!handle) {
        error = path + ": not a loadable plug-in library: " + reason;
        return nullptr;
    }
    std::unique_ptr<PluginLibrary> library(new PluginLibrary());
    // Stored before the exports are checked, so that returning null below unloads the library
    // through the destructor.
    library->m_handle = handle;
    library->m_path = path;
    library->m_get_properties =
        reinterpret_cast<ZTGetModulePropertiesFn>(FindSymbol(handle, "getModuleProperties"));
    library->m_make_module = reinterpret_cast<ZTMakeModuleFn>(FindSymbol(handle, "makeModule"));
    if (!library->m_get_properties || !library->m_make_module) {
        // When both exports are missing, only getModuleProperties is named.
        error = path + ": not a plug-in of this format: it does not export " +
                (library->m_get_properties ? "makeModule" : "getModuleProperties");
        return nullptr;
    }
    return library;
}

std::unique_ptr<PluginLibrary> PluginLibrary::Linked(ZTGetModulePropertiesFn get_properties,
                                                     ZTMakeModuleFn make_module) {
    // The handle stays null here, so the destructor has nothing to unload.
    std::unique_ptr<PluginLibrary> library(new PluginLibrary());
    library->m_get_properties = get_properties;
    library->m_make_module = make_module;
    library->m_path = "(linked in)";
    return library;
}

PluginLibrary::~PluginLibrary() {
    if (m_handle) CloseLibrary(m_handle);
}

}  // namespace testhost
