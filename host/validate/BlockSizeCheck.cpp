// Every block size a host may use, at the start of the buffers and at an
// offset into them, 200 random runs, and negative counts, which must write
// nothing (and, for a module with a model, draw nothing: the next block would show it).
#include <cstdint>

#include "host/validate/Checks.h"
#include "host/validate/ModuleRig.h"

namespace ztvalidate {
namespace {

void RunOne(ModuleRig& rig, CheckContext& context, int32_t start, int32_t count, int tail) {
    const int frames = (count > 0 ? start + count : start + 1) + tail;
    rig.Allocate(frames);
    rig.FillNormalInputs(context.random);
    rig.Process(start, count, context.findings,
                "count " + std::to_string(count) + " at start " + std::to_string(start));
}

}  // namespace

void CheckBlockSizes(CheckContext& context) {
    auto rig = ModuleRig::Create(context.library, context.info);
    if (!rig) return context.findings.Fail("makeModule refused");
    rig->Allocate(16);
    rig->Open();

    const int32_t sizes[] = {0, 1, 2, 3, 17, 64, 511, 1024, 2027, 4096, 16384};
    for (int32_t size : sizes) {
        RunOne(*rig, context, 0, size, 0);
        RunOne(*rig, context, 7, size, 3);
    }
    constexpr int kRandomRuns = 200;
    for (int i = 0; i < kRandomRuns; ++i) {
        const int32_t count = static_cast<int32_t>(context.random.Between(0, 4096));
        const int32_t start = static_cast<int32_t>(context.random.Between(0, 1024));
        RunOne(*rig, context, start, count, static_cast<int>(context.random.Between(0, 8)));
    }
    const int32_t negative[] = {-1, -2, -17, -4096, INT32_MIN};
    for (int32_t count : negative) {
        RunOne(*rig, context, 0, count, 64);
        RunOne(*rig, context, 0, 64, 0);  // would differ from the model had the negative count drawn
    }
    context.findings.Note(std::to_string(sizeof sizes / sizeof *sizes) + " fixed sizes at two offsets, " +
                          std::to_string(kRandomRuns) + " random runs, " +
                          std::to_string(sizeof negative / sizeof *negative) + " negative counts wrote nothing");
}

}  // namespace ztvalidate
