// Many instances of the noise module through the shipped Module.ztp, loaded
// as a host loads it, processed round-robin one block each, every instance
// with its own output buffer, beside a floor loop of as many instances (one
// random state and one output buffer each, one shared table of 32768 floats).
// Cases:
//   held         each instance holds its own setting (Gain 0.5 to 1 across
//                the instances, Range 1, Sparse 0.4)
//   steps        each instance's Gain changes on every block (a different one
//                of at least four settings each time, so no memo holds it)
//   gain_varying Gain changes on every sample, Range 1 and Sparse 0.4 held
//                (w read from the held f's table of angle scales per sample)
//   all_varying  Gain, Range and Sparse all change on every sample
// For every block size, case and instance count the floor is timed right
// beside the case (in turn before and after it), the triples in a new random
// order each repetition, each measurement after one warm-up round over all
// its instances. Prints tab-separated lines:
//   instance  <bytes of one module object>  <of them its noise caches>  <bytes of its pin array>
//   floor/<instances>/<block>  <median ns per sample>
//   <case>/<instances>/<block>  <median ns per sample>  <median of its ratios to the floor beside it>
// bench/InstancesReport.py turns them into the table with the goals.
//   krakle_instances [--module=PATH] [--repetitions=N] [--min-time=SECONDS]
//                    [--instances=1,16,...] [--blocks=64,1024] [--cases=held,...]
// Exits 1 before timing anything when the module cannot be loaded or does not
// give the model's samples; 2 on a bad argument.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "BenchSetup.h"
#include "HostedNoise.h"
#include "ManyInstances.h"
#include "framework/ZTPin.h"
#include "noise/CauchyNoise.h"
#include "noise/NoiseGenerator.h"

namespace {

class ZtInstance : public bench::many::Instance {
public:
    explicit ZtInstance(std::unique_ptr<bench::HostedNoise> noise) : m_noise(std::move(noise)) {}
    void Process(float* gain, float* range, float* sparse, float* out, int32_t count) override {
        m_noise->Process(gain, range, sparse, out, count);
    }

private:
    std::unique_ptr<bench::HostedNoise> m_noise;
};

}  // namespace

int main(int argc, char** argv) {
    bench::many::Options options;
    options.module_path = KRAKLE_MODULE_PATH;
    if (!bench::many::Parse(argc, argv, "--module=", options)) {
        std::fprintf(stderr,
                     "usage: krakle_instances [--module=PATH] [--repetitions=N] [--min-time=SECONDS]\n"
                     "                        [--instances=1,16,64,128,256] [--blocks=64,1024]\n"
                     "                        [--cases=held,steps,gain_varying,all_varying]\n");
        return 2;
    }
    bench::Libraries libraries;
    std::string error;
    if (!bench::SetUp(options.module_path, libraries, error)) {
        std::fprintf(stderr, "krakle_instances: %s\n", error.c_str());
        return 1;
    }
    // What one instance is: the module object and the pin array it allocates
    // when the host creates it (four pins and the array's count before them).
    std::printf("instance\t%u\t%u\t%u\n", static_cast<unsigned>(sizeof(CauchyNoise)),
                static_cast<unsigned>(sizeof(noise::NoiseGenerator)),
                static_cast<unsigned>(CauchyNoise::kPinCount * sizeof(ZTPin) + std::max(alignof(ZTPin), sizeof(int32_t))));
    const testhost::PluginLibrary& dll = *libraries.dll;
    return bench::many::Run("krakle_instances", options,
                            [&dll](int32_t, int32_t block, std::string& why) -> std::unique_ptr<bench::many::Instance> {
                                std::unique_ptr<bench::HostedNoise> noise = bench::HostedNoise::Open(dll, block, why);
                                if (!noise) return nullptr;
                                return std::unique_ptr<bench::many::Instance>(new ZtInstance(std::move(noise)));
                            });
}
