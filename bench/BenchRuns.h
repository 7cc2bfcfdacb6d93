// Every run the noise benchmarks time, shared by the Google Benchmark binary
// and the plain timing program so both print the same names:
//   floor/<block>              the floor loop
//   dll/<inputs>/<block>       the shipped Module.ztp, loaded through its exports
//   linked/<inputs>/<block>    the same code linked into the program
//   model/<inputs>/<block>     the independent model, at one block size only
//   <set>/<inputs>/<block>     the linked code with one kernel set of
//                              noise::AllKernelSets() forced (baseline, avx2,
//                              avx512), for the sets this processor runs
// and the short blocks' runs floor/1, dll/constant/1 and dll/all_varying/1.
// Each run is a runner whose Block() processes the next block of its ring.
#ifndef KRAKLE_BENCH_BENCHRUNS_H
#define KRAKLE_BENCH_BENCHRUNS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchInputs.h"
#include "FloorLoop.h"
#include "HostedNoise.h"
#include "ModelLoop.h"
#include "host/testhost/PluginLibrary.h"
#include "noise/RenderPath.h"

namespace bench {

enum class Subject { kFloor, kDll, kLinked, kModel, kForced };

struct BenchRun {
    Subject subject;
    InputKind kind;
    int32_t size;
    int32_t set = -1;  // kForced: the index of its set in noise::AllKernelSets()

    std::string Name() const {
        const std::string block = std::to_string(size);
        switch (subject) {
        case Subject::kFloor: return "floor/" + block;
        case Subject::kDll: return std::string("dll/") + NameOf(kind) + "/" + block;
        case Subject::kLinked: return std::string("linked/") + NameOf(kind) + "/" + block;
        case Subject::kModel: return std::string("model/") + NameOf(kind) + "/" + block;
        case Subject::kForced:
            return std::string(noise::AllKernelSets().first[set].name()) + "/" + NameOf(kind) + "/" + block;
        }
        return "";
    }
};

constexpr int32_t kBlockSizes[] = {16, 64, 256, 1024, 4096};
constexpr int32_t kModelBlockSize = 1024;
// The kernel sets forced, each at these blocks, held and with every input
// changing; and a host's shortest block.
constexpr int32_t kForcedBlockSizes[] = {1, 16, 64, 1024};
constexpr InputKind kForcedKinds[] = {InputKind::kConstant, InputKind::kAllVarying};
constexpr int32_t kShortestBlock = 1;

inline std::vector<BenchRun> AllRuns() {
    std::vector<BenchRun> runs;
    for (const int32_t size : kBlockSizes) {
        runs.push_back({Subject::kFloor, InputKind::kConstant, size});
        for (const InputKind kind : kInputKinds) {
            runs.push_back({Subject::kDll, kind, size});
            runs.push_back({Subject::kLinked, kind, size});
            if (size == kModelBlockSize) runs.push_back({Subject::kModel, kind, size});
        }
    }
    runs.push_back({Subject::kFloor, InputKind::kConstant, kShortestBlock});
    for (const InputKind kind : kForcedKinds) runs.push_back({Subject::kDll, kind, kShortestBlock});
    const noise::KernelSetList sets = noise::AllKernelSets();
    for (int32_t set = 0; set < sets.count; ++set) {
        if (!sets.first[set].supported) continue;
        for (const int32_t size : kForcedBlockSizes)
            for (const InputKind kind : kForcedKinds) runs.push_back({Subject::kForced, kind, size, set});
    }
    return runs;
}

// The two libraries every noise run is driven through.
struct Libraries {
    std::unique_ptr<testhost::PluginLibrary> dll;
    std::unique_ptr<testhost::PluginLibrary> linked;
};

class FloorRunner {
public:
    explicit FloorRunner(int32_t size) : m_ring(InputKind::kConstant, size) {}
    void Block() {
        m_floor.Run(m_ring.Out(m_block), m_ring.size());
        m_block = m_ring.Next(m_block);
    }

private:
    BlockRing m_ring;
    FloorLoop m_floor;
    int32_t m_block = 0;
};

class NoiseRunner {
public:
    NoiseRunner(InputKind kind, int32_t size, std::unique_ptr<HostedNoise> noise)
        : m_ring(kind, size), m_noise(std::move(noise)) {}
    void Block() {
        m_noise->Process(m_ring, m_block);
        m_block = m_ring.Next(m_block);
    }

private:
    BlockRing m_ring;
    std::unique_ptr<HostedNoise> m_noise;
    int32_t m_block = 0;
};

class ModelRunner {
public:
    ModelRunner(InputKind kind, int32_t size) : m_ring(kind, size) {}
    void Block() {
        m_model.Run(m_ring, m_block);
        m_block = m_ring.Next(m_block);
    }

private:
    BlockRing m_ring;
    ModelLoop m_model;
    int32_t m_block = 0;
};

// Builds the runner of bench_run and calls use(runner) with it. False with a
// reason in error when the module cannot be opened.
template <class Use>
bool WithRunner(const BenchRun& bench_run, const Libraries& libraries, std::string& error, Use use) {
    switch (bench_run.subject) {
    case Subject::kFloor: {
        FloorRunner runner(bench_run.size);
        use(runner);
        return true;
    }
    case Subject::kModel: {
        ModelRunner runner(bench_run.kind, bench_run.size);
        use(runner);
        return true;
    }
    case Subject::kDll:
    case Subject::kLinked:
    case Subject::kForced: {
        const testhost::PluginLibrary& library = bench_run.subject == Subject::kDll ? *libraries.dll : *libraries.linked;
        std::unique_ptr<HostedNoise> noise = HostedNoise::Open(library, bench_run.size, error);
        if (!noise) return false;
        NoiseRunner runner(bench_run.kind, bench_run.size, std::move(noise));
        const bool forced = bench_run.subject == Subject::kForced;
        if (forced) noise::ForceKernelsForTesting(noise::AllKernelSets().first[bench_run.set].kernels);
        use(runner);
        if (forced) noise::ForceKernelsForTesting(&noise::BestKernels());
        return true;
    }
    }
    return false;
}

}  // namespace bench

#endif
