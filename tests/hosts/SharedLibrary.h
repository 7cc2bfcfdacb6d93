// The test hosts' platform glue: a shared library opened by path, a symbol
// looked up in it. The only file of the hosts that knows the system.
#ifndef KRAKLE_TESTS_HOSTS_SHAREDLIBRARY_H
#define KRAKLE_TESTS_HOSTS_SHAREDLIBRARY_H

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hosts {

class SharedLibrary {
public:
    // Opens path (UTF-8); Handle() is null and Error() says why when it failed.
    explicit SharedLibrary(const std::string& path) {
#if defined(_WIN32)
        const int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
        std::wstring wide(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
        if (length > 0) MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &wide[0], length);
        m_handle = LoadLibraryW(wide.c_str());
        if (!m_handle) m_error = "LoadLibrary failed with error " + std::to_string(GetLastError());
#else
        // A bare file name is a file here, not one for the library search path.
        const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
        m_handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) m_error = dlerror();
#endif
    }
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    ~SharedLibrary() {
        if (!m_handle) return;
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(m_handle));
#else
        dlclose(m_handle);
#endif
    }

    void* Handle() const { return m_handle; }
    const std::string& Error() const { return m_error; }

    // The address of name, or null.
    void* Symbol(const char* name) const {
        if (!m_handle) return nullptr;
#if defined(_WIN32)
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name));
#else
        return dlsym(m_handle, name);
#endif
    }

private:
#if defined(_WIN32)
    HMODULE m_handle = nullptr;
#else
    void* m_handle = nullptr;
#endif
    std::string m_error;
};

}  // namespace hosts

#endif
