// The output contract in a long run of calls on one object: each call writes
// every sample of its run of the outputs and nothing else, and leaves every
// input as it was. (Every process call of every check is checked the same
// way; this check is the sweep dedicated to it.)
#include "host/validate/Checks.h"
#include "host/validate/ModuleRig.h"

namespace ztvalidate {

void CheckOutputContract(CheckContext& context) {
    Findings& findings = context.findings;
    auto rig = ModuleRig::Create(context.library, context.info);
    if (!rig) return findings.Fail("makeModule refused");
    constexpr int kFrames = 2048;
    constexpr int kCalls = 300;
    rig->Allocate(kFrames);
    rig->Open();
    for (int call = 0; call < kCalls; ++call) {
        const int count = static_cast<int>(context.random.Between(1, 1024));
        const int start = static_cast<int>(context.random.Between(0, kFrames - count));
        rig->FillNormalInputs(context.random);
        rig->Process(start, count, findings, "call " + std::to_string(call) + " [" + std::to_string(start) + ", " +
                                                 std::to_string(start + count) + ")");
    }
    findings.Note(std::to_string(kCalls) + " calls at random runs; marker and guard samples intact");
#if ZTVALIDATE_ASAN
    findings.Note("reads outside the run trapped by AddressSanitizer");
#else
    findings.Note("reads outside the run are seen only in the AddressSanitizer build");
#endif
}

}  // namespace ztvalidate
