// What both benchmark programs do before timing: load the shipped module
// through its exports beside the linked-in code, and check that each, driven
// the way the benchmarks drive it, gives the independent model's samples to
// the bit, so a loader fault (a pin bound to the wrong buffer, a block not
// processed) cannot pass for a fast figure. Must run before anything draws
// on this thread: both compare with a fresh thread's sequence.
#ifndef KRAKLE_BENCH_BENCHSETUP_H
#define KRAKLE_BENCH_BENCHSETUP_H

#include <cstring>
#include <string>

#include "BenchInputs.h"
#include "BenchRuns.h"
#include "HostedNoise.h"
#include "boundary/Exports.h"
#include "model/ReferenceNoise.h"

namespace bench {

// On Windows, loading the library sets this thread's x87 precision to 53 bits
// (its DllMain), so the linked-in runs that follow see the same precision.
inline bool LoadLibraries(const std::string& module_path, Libraries& libraries, std::string& error) {
    libraries.dll = testhost::PluginLibrary::Load(module_path, error);
    if (!libraries.dll) return false;
    libraries.linked = testhost::PluginLibrary::Linked(&getModuleProperties, &makeModule);
    return true;
}

inline bool MatchesModel(const testhost::PluginLibrary& library, std::string& error) {
    const int32_t size = 64, blocks = 4;
    BlockRing ring(InputKind::kAllVarying, size);
    std::unique_ptr<HostedNoise> noise = HostedNoise::Open(library, size, error);
    if (!noise) return false;
    reference::Draws draws;
    for (int32_t b = 0; b < blocks; ++b) {
        noise->Process(ring, b);
        for (int32_t i = 0; i < size; ++i) {
            const float expected = reference::Sample(ring.Gain(b)[i], ring.Range(b)[i], ring.Sparse(b)[i], draws.Next());
            if (std::memcmp(&expected, &ring.Out(b)[i], sizeof expected) != 0) {
                error = library.path() + ": sample " + std::to_string(b * size + i) + " differs from the model's";
                return false;
            }
        }
    }
    return true;
}

inline bool SetUp(const std::string& module_path, Libraries& libraries, std::string& error) {
    return LoadLibraries(module_path, libraries, error) && MatchesModel(*libraries.dll, error) &&
           MatchesModel(*libraries.linked, error);
}

}  // namespace bench

#endif
