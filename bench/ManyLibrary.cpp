// The many-instance benchmark (ManyInstances.cpp) through the format-free
// noise library alone: each instance a noise::NoiseGenerator of krakle_dsp
// (the library every wrapper but Module.ztp links) with a random state of its
// own, called as a wrapper calls it, with no host and no wrapper around it.
// Beside a wrapper's held figure in its engine (scripts/bench-csound.sh,
// scripts/bench-sc.sh), the least that figure could come to.
//   krakle_library_instances [krakle_instances' options but --module]
// Prints krakle_instances' lines (no instance line). Exits 2 on a bad
// argument.
#include <cstdio>
#include <memory>
#include <string>

#include "ManyInstances.h"
#include "noise/NoiseGenerator.h"

namespace {

class LibraryInstance : public bench::many::Instance {
public:
    explicit LibraryInstance(uint32_t state) : m_state(state) { m_generator.Start(); }
    void Process(float* gain, float* range, float* sparse, float* out, int32_t count) override {
        m_generator.Render(gain, range, sparse, out, count, m_state);
    }

private:
    noise::NoiseGenerator m_generator;
    uint32_t m_state;
};

}  // namespace

int main(int argc, char** argv) {
    bench::many::Options options;
    if (!bench::many::Parse(argc, argv, nullptr, options)) {
        std::fprintf(stderr,
                     "usage: krakle_library_instances [--repetitions=N] [--min-time=SECONDS]\n"
                     "                                [--instances=1,16,64,128,256] [--blocks=64,1024]\n"
                     "                                [--cases=held,steps,gain_varying,all_varying]\n");
        return 2;
    }
    return bench::many::Run("krakle_library_instances", options,
                            [](int32_t i, int32_t, std::string&) -> std::unique_ptr<bench::many::Instance> {
                                return std::unique_ptr<bench::many::Instance>(
                                    new LibraryInstance(static_cast<uint32_t>(i) + 1u));
                            });
}
