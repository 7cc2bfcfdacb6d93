// The many-instance benchmark (ManyInstances.cpp) through a Krakle LV2
// plug-in, loaded as an LV2 host loads it: the bundle's shared object opened,
// the plug-in found by URI through lv2_descriptor, each instance instantiated
// and activated, its ports connected before every run. The per-sample
// plug-in takes every case; the controls plug-in takes held and steps (its
// inputs are one value a run).
//   krakle_lv2_instances --plugin=SO [--uri=URI] [krakle_instances' options]
// Prints krakle_instances' lines (no instance line: an LV2 instance's size is
// the plug-in's business). Exits 1 when the plug-in cannot be loaded or
// instantiated, 2 on a bad argument.
#include <dlfcn.h>
#include <lv2/core/lv2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ManyInstances.h"

namespace {

constexpr uint32_t kGain = 0, kRange = 1, kSparse = 2, kOut = 3, kSeed = 4;
constexpr char kControlsUri[] = "urn:krakle:lv2:krakle-controls";

class Lv2Instance : public bench::many::Instance {
public:
    Lv2Instance(const LV2_Descriptor* descriptor, LV2_Handle handle) : m_descriptor(descriptor), m_handle(handle) {
        m_descriptor->connect_port(m_handle, kSeed, &m_seed);
        m_descriptor->activate(m_handle);
    }
    ~Lv2Instance() override {
        if (m_descriptor->deactivate) m_descriptor->deactivate(m_handle);
        m_descriptor->cleanup(m_handle);
    }
    // The controls plug-in reads each input's first sample as its control.
    void Process(float* gain, float* range, float* sparse, float* out, int32_t count) override {
        m_descriptor->connect_port(m_handle, kGain, gain);
        m_descriptor->connect_port(m_handle, kRange, range);
        m_descriptor->connect_port(m_handle, kSparse, sparse);
        m_descriptor->connect_port(m_handle, kOut, out);
        m_descriptor->run(m_handle, static_cast<uint32_t>(count));
    }

private:
    const LV2_Descriptor* m_descriptor;
    LV2_Handle m_handle;
    float m_seed = 0.0f;  // a sequence of its own
};

}  // namespace

int main(int argc, char** argv) {
    std::string uri = "urn:krakle:lv2:krakle";
    std::vector<char*> kept = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--uri=", 6) == 0) uri = argv[i] + 6;
        else kept.push_back(argv[i]);
    }
    bench::many::Options options;
    if (!bench::many::Parse(static_cast<int>(kept.size()), kept.data(), "--plugin=", options) ||
        options.module_path.empty()) {
        std::fprintf(stderr, "usage: krakle_lv2_instances --plugin=SO [--uri=URI] [krakle_instances' options]\n");
        return 2;
    }
    const bool controls = uri == kControlsUri;
    if (controls)
        options.cases.erase(std::remove_if(options.cases.begin(), options.cases.end(),
                                           [](bench::many::Case c) {
                                               return c == bench::many::Case::kGainVarying ||
                                                      c == bench::many::Case::kAllVarying;
                                           }),
                            options.cases.end());
    if (options.cases.empty()) {
        std::fprintf(stderr, "krakle_lv2_instances: the controls plug-in takes no varying case\n");
        return 2;
    }
    void* library = dlopen(options.module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "krakle_lv2_instances: %s\n", dlerror());
        return 1;
    }
    const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    const LV2_Descriptor* descriptor = nullptr;
    for (uint32_t i = 0; entry && !descriptor; ++i) {
        const LV2_Descriptor* d = entry(i);
        if (!d) break;
        if (uri == d->URI) descriptor = d;
    }
    if (!descriptor) {
        std::fprintf(stderr, "krakle_lv2_instances: %s offers no plug-in %s\n", options.module_path.c_str(),
                     uri.c_str());
        return 1;
    }
    std::string bundle = options.module_path.substr(0, options.module_path.rfind('/') + 1);
    const LV2_Feature* const features[] = {nullptr};
    return bench::many::Run("krakle_lv2_instances", options,
                            [&](int32_t, int32_t, std::string& error) -> std::unique_ptr<bench::many::Instance> {
                                LV2_Handle handle = descriptor->instantiate(descriptor, 44100.0, bundle.c_str(), features);
                                if (!handle) {
                                    error = "instantiate refused";
                                    return nullptr;
                                }
                                return std::unique_ptr<bench::many::Instance>(
                                    new Lv2Instance(descriptor, handle));
                            });
}
