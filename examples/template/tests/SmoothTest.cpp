// Smooth's step response, through the built file as a host loads it: after
// a step from 0 to 1, Out[n] = 1 - (1 - a)^(n + 1) with a = 1 - exp(-2π fc / rate),
// at the rate the host sends before Open and again after a change on the
// live object. Exits 1 with a message on the first difference.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "host/testhost/HostedModule.h"
#include "host/testhost/PluginLibrary.h"

namespace {

constexpr int kFrames = 256;
constexpr float kCutoff = 500.0f;

bool StepFollowsTheFormula(testhost::HostedModule& module, float rate) {
    float* in = module.Buffer(0);
    float* cutoff = module.Buffer(1);
    float* out = module.Buffer(2);
    for (int i = 0; i < kFrames; ++i) {
        in[i] = 0.0f;
        cutoff[i] = kCutoff;
    }
    for (int block = 0; block < 16; ++block) module.RunBlock(kFrames);  // settles at 0
    for (int i = 0; i < kFrames; ++i) in[i] = 1.0f;
    module.RunBlock(kFrames);
    const double a = 1.0 - std::exp(-6.283185307179586 / rate * kCutoff);
    for (int n = 0; n < kFrames; ++n) {
        const double want = 1.0 - std::pow(1.0 - a, n + 1);
        if (std::fabs(out[n] - want) > 1e-5) {
            std::printf("at %g Hz: Out[%d] = %.9g, the formula gives %.9g\n", rate, n, out[n], want);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: smooth_test MODULE.ztp\n");
        return 2;
    }
    std::string error;
    std::unique_ptr<testhost::PluginLibrary> library = testhost::PluginLibrary::Load(argv[1], error);
    if (!library) {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<testhost::HostedModule> module = testhost::HostedModule::Create(*library);
    if (!module || module->DescribePins().size() != 3) {
        std::printf("no object with three pins\n");
        return 1;
    }
    module->AllocateBuffers(kFrames);
    module->Dispatch(MOD_SET_SAMPLE_RATE, 0, 0, nullptr, 48000.0f);  // before Open, as a host does
    module->Open();
    if (!StepFollowsTheFormula(*module, 48000.0f)) return 1;
    module->Dispatch(MOD_SET_SAMPLE_RATE, 0, 0, nullptr, 96000.0f);  // the user switched devices
    if (!StepFollowsTheFormula(*module, 96000.0f)) return 1;
    std::printf("step response as the formula says at 48000 and 96000 Hz\n");
    return 0;
}
