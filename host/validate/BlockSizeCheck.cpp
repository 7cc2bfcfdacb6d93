// Every block size a host may use, at the start of the buffers and at an
// offset into them, 200 random runs, and negative counts, which must write
// nothing (and, for a module with a model, draw nothing: the next block would
// show it). The block size is announced before Open (1024, as hosts commonly
// use) and again on the open object, larger (16384) and smaller (64), as a
// host does when its user picks another buffer size: each call stays within
// the last announcement, and a module must follow every one.
#include <cstdint>

#include "host/validate/Checks.h"
#include "host/validate/ModuleRig.h"

namespace ztvalidate {
namespace {

constexpr int32_t kAtOpen = 1024;

void RunOne(ModuleRig& rig, CheckContext& context, int32_t start, int32_t count, int tail, const std::string& when) {
    const int frames = (count > 0 ? start + count : start + 1) + tail;
    rig.Allocate(frames);
    rig.FillNormalInputs(context.random);
    rig.Process(start, count, context.findings,
                "count " + std::to_string(count) + " at start " + std::to_string(start) + " " + when);
}

}  // namespace

void CheckBlockSizes(CheckContext& context) {
    ModuleRig::Options options;
    options.block_size = kAtOpen;
    auto rig = ModuleRig::Create(context.library, context.info, options);
    if (!rig) return context.findings.Fail("makeModule refused");
    rig->Allocate(16);
    rig->Open();

    const int32_t sizes[] = {0, 1, 2, 3, 17, 64, 511, 1024, 2027, 4096, 16384};
    auto fixed = [&](const std::string& when) {
        for (int32_t size : sizes)
            if (size <= rig->block_size()) {
                RunOne(*rig, context, 0, size, 0, when);
                RunOne(*rig, context, 7, size, 3, when);
            }
    };
    const std::string at_open = "(block size " + std::to_string(kAtOpen) + " announced before Open)";
    fixed(at_open);
    for (int32_t announced : {16384, 64}) {
        rig->AnnounceBlockSize(announced);
        fixed("after MOD_SET_BLOCK_SIZE " + std::to_string(announced) + " on the open object (" +
              std::to_string(kAtOpen) + " before Open)");
    }
    rig->AnnounceBlockSize(4096);
    const std::string random_runs = "(block size 4096 announced on the open object)";
    constexpr int kRandomRuns = 200;
    for (int i = 0; i < kRandomRuns; ++i) {
        const int32_t count = static_cast<int32_t>(context.random.Between(0, 4096));
        const int32_t start = static_cast<int32_t>(context.random.Between(0, 1024));
        RunOne(*rig, context, start, count, static_cast<int>(context.random.Between(0, 8)), random_runs);
    }
    const int32_t negative[] = {-1, -2, -17, -4096, INT32_MIN};
    for (int32_t count : negative) {
        RunOne(*rig, context, 0, count, 64, random_runs);
        RunOne(*rig, context, 0, 64, 0, random_runs);  // would differ from the model had the negative count drawn
    }
    context.findings.Note(std::to_string(sizeof sizes / sizeof *sizes) + " fixed sizes at two offsets within block sizes " +
                          std::to_string(kAtOpen) + " (before Open), 16384 and 64 (announced on the open object), " +
                          std::to_string(kRandomRuns) + " random runs, " +
                          std::to_string(sizeof negative / sizeof *negative) + " negative counts wrote nothing");
}

}  // namespace ztvalidate
