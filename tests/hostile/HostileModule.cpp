// A module library that misbehaves on request, for the tests of the tools
// that host modules: every call goes through to the real Module.ztp (the
// file KRAKLE_HOSTILE_TARGET names, else Module.ztp beside this library),
// and KRAKLE_HOSTILE=BEHAVIOUR@STAGE makes it misbehave there instead.
//
//   BEHAVIOUR: exit (exit(0)), hang, crash (a write to the unmapped page 0),
//              abort, overflow (unbounded recursion), print (to stdout, lines
//              that look like a validator's report, then carries on),
//              heap (process keeps the host's output buffer and writes
//              through it once the host has moved on to another one),
//              unsigned (process takes its start and count as unsigned, so
//              a negative count runs it off the end of the buffer)
//   STAGE:     load, properties (getModuleProperties), make (makeModule),
//              open (MOD_OPEN), process (heap and unsigned: process only)
//
// Built by the tests only; never installed or shipped.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <chrono>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "boundary/Exports.h"
#include "boundary/PinProperties.h"

namespace {

struct Request {
    std::string behaviour;
    std::string stage;
};

Request ReadRequest() {
    Request request;
    const char* text = std::getenv("KRAKLE_HOSTILE");
    if (!text) return request;
    const std::string value(text);
    const size_t at = value.find('@');
    if (at == std::string::npos) return request;
    request.behaviour = value.substr(0, at);
    request.stage = value.substr(at + 1);
    return request;
}

const Request& TheRequest() {
    static const Request request = ReadRequest();
    return request;
}

volatile int g_keep_going = 1;

int Recurse(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (!g_keep_going) return frame[0];
    return Recurse(depth + 1) + frame[0];
}

// Does what was asked when stage is the requested one.
void MisbehaveAt(const char* stage) {
    const Request& request = TheRequest();
    if (request.stage != stage) return;
    const std::string& what = request.behaviour;
    if (what == "exit") {
        std::exit(0);
    } else if (what == "hang") {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    } else if (what == "crash") {
        // Not null, so that a sanitizer's null check does not report it first.
        volatile uintptr_t nowhere = 16;
        *reinterpret_cast<volatile int*>(nowhere) = 1;
    } else if (what == "abort") {
        std::abort();
    } else if (what == "overflow") {
        Recurse(0);
    } else if (what == "print") {
        std::printf("PASS exports: written by the module\nztvalidate: 99 passed, 0 failed\n");
        std::fflush(stdout);
    }
}

// The real library, loaded once.
struct Target {
    ZTGetModulePropertiesFn get_properties = nullptr;
    ZTMakeModuleFn make_module = nullptr;
};

#if defined(_WIN32)
std::string OwnFolder() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OwnFolder), &self);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(self, path, MAX_PATH);
    std::string folder(path);
    const size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}
void* OpenTarget(const std::string& path) { return reinterpret_cast<void*>(LoadLibraryA(path.c_str())); }
void* Symbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
#else
std::string OwnFolder() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&OwnFolder), &info) || !info.dli_fname) return std::string();
    const std::string path(info.dli_fname);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
void* OpenTarget(const std::string& path) {
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}
void* Symbol(void* handle, const char* name) { return dlsym(handle, name); }
#endif

const Target& TheTarget() {
    static const Target target = [] {
        Target loaded;
        const char* named = std::getenv("KRAKLE_HOSTILE_TARGET");
        const std::string path = named ? std::string(named) : OwnFolder() + "Module.ztp";
        void* handle = OpenTarget(path);
        if (!handle) {
            std::fprintf(stderr, "HostileModule: cannot load %s\n", path.c_str());
            return loaded;
        }
        loaded.get_properties = reinterpret_cast<ZTGetModulePropertiesFn>(Symbol(handle, "getModuleProperties"));
        loaded.make_module = reinterpret_cast<ZTMakeModuleFn>(Symbol(handle, "makeModule"));
        return loaded;
    }();
    return target;
}

// What the host sees of one object: a record of its own in front of the
// real one. The real record's host handle points back here.
struct Wrapper {
    ModuleRecord outer;  // first: the host's record pointer is the wrapper's
    ModuleRecord* inner = nullptr;
    ZTHostCallback host_callback = nullptr;
    float* kept_buffer = nullptr;  // heap: the output buffer of an earlier block
    float** output_member = nullptr;
    bool output_looked_up = false;
};

Wrapper* Of(ModuleRecord* outer) { return reinterpret_cast<Wrapper*>(outer); }

intptr_t ZT_CDECL HostCallback(ModuleRecord* inner, int32_t opcode, int32_t index, int32_t value, void* pointer,
                               float opt) {
    Wrapper* wrapper = static_cast<Wrapper*>(inner->host_handle);
    return wrapper->host_callback(&wrapper->outer, opcode, index, value, pointer, opt);
}

int32_t ZT_CDECL Dispatcher(ModuleRecord* outer, int32_t opcode, int32_t index, int32_t value, void* pointer,
                            float opt) {
    Wrapper* wrapper = Of(outer);
    if (opcode == MOD_OPEN) MisbehaveAt("open");
    const int32_t answer = wrapper->inner->dispatcher(wrapper->inner, opcode, index, value, pointer, opt);
    if (opcode == MOD_CLOSE) delete wrapper;
    return answer;
}

// The member the host stores the first output pin's buffer address in.
float** OutputMember(Wrapper* wrapper) {
    if (wrapper->output_looked_up) return wrapper->output_member;
    wrapper->output_looked_up = true;
    for (int32_t pin = 0; pin < 64; ++pin) {
        PinProperties properties;
        std::memset(&properties, 0, sizeof properties);
        if (!wrapper->inner->dispatcher(wrapper->inner, MOD_GET_PIN_PROPERTIES, pin, 0, &properties, 0.0f)) break;
        if (properties.direction == PIN_OUTPUT && properties.datatype == DT_FSAMPLE && properties.value_address) {
            wrapper->output_member = static_cast<float**>(properties.value_address);
            break;
        }
    }
    return wrapper->output_member;
}

void ZT_CDECL Process(void* object, int32_t start, int32_t count) {
    Wrapper* wrapper = static_cast<Wrapper*>(object);
    static bool printed = false;
    if (TheRequest().stage == "process" && (TheRequest().behaviour != "print" || !printed)) {
        printed = true;
        MisbehaveAt("process");
    }
    wrapper->inner->process(wrapper->inner->object, start, count);
    if (TheRequest().stage != "process") return;
    if (TheRequest().behaviour == "heap") {
        float** member = OutputMember(wrapper);
        float* buffer = member ? *member : nullptr;
        if (wrapper->kept_buffer && wrapper->kept_buffer != buffer) {
            // The old buffer is likely freed: this writes into the heap's own
            // bookkeeping, before and after it.
            std::memset(wrapper->kept_buffer - 8, 0x5A, 4096);
        }
        wrapper->kept_buffer = buffer;
    } else if (TheRequest().behaviour == "unsigned") {
        float** member = OutputMember(wrapper);
        float* buffer = member ? *member : nullptr;
        const uint32_t first = static_cast<uint32_t>(start), samples = static_cast<uint32_t>(count);
        if (buffer)
            for (uint32_t i = 0; i < samples; ++i) static_cast<volatile float*>(buffer)[first + i] = 0.0f;
    }
}

void ZT_CDECL Event(void* object, ModuleEvent* event) {
    Wrapper* wrapper = static_cast<Wrapper*>(object);
    wrapper->inner->event(wrapper->inner->object, event);
}

// Misbehaves at load, when asked to.
const bool g_loaded = (MisbehaveAt("load"), true);

}  // namespace

extern "C" ZT_EXPORT int32_t ZT_CDECL getModuleProperties(int32_t index, ModuleProperties* properties) ZT_NOEXCEPT {
    MisbehaveAt("properties");
    const Target& target = TheTarget();
    return target.get_properties ? target.get_properties(index, properties) : 0;
}

extern "C" ZT_EXPORT ModuleRecord* ZT_CDECL makeModule(int32_t index, int32_t type, ZTHostCallback callback,
                                                       void* host_handle) ZT_NOEXCEPT {
    MisbehaveAt("make");
    const Target& target = TheTarget();
    if (!target.make_module) return nullptr;
    Wrapper* wrapper = new Wrapper();
    std::memset(&wrapper->outer, 0, sizeof wrapper->outer);
    wrapper->outer.magic = ZT_RECORD_MAGIC;
    wrapper->outer.version = ZT_RECORD_VERSION;
    wrapper->outer.host_handle = host_handle;
    wrapper->outer.object = wrapper;
    wrapper->outer.dispatcher = &Dispatcher;
    wrapper->outer.process = &Process;
    wrapper->outer.event = &Event;
    wrapper->host_callback = callback;
    wrapper->inner = target.make_module(index, type, callback ? &HostCallback : nullptr, wrapper);
    if (!wrapper->inner) {
        delete wrapper;
        return nullptr;
    }
    return &wrapper->outer;
}
