// Real-time safety: no heap allocation, lock or system call inside process,
// also on the first process call of the run (where lazily created shared
// state would be made) and the first on a thread that never processed before
// (where lazily created per-thread state would be), in place, and at every
// size. What the probes see depends on the build (RealtimeProbe.h).
#include <cstdlib>
#include <thread>

#include "host/testhost/FreshThread.h"
#include "host/validate/Checks.h"
#include "host/validate/ModuleRig.h"

namespace ztvalidate {
namespace {

// False when the probe, which should see this process's own allocations,
// sees none (valgrind replaces the allocator before the interposed entries);
// where it sees only a plug-in's imports (Windows), taken as seeing.
bool ProbeSeesAllocations() {
    if (!RealtimeProbeSeesLinkedCode()) return true;
    void* (*volatile allocate)(std::size_t) = &std::malloc;  // not optimised away
    void (*volatile release)(void*) = &std::free;
    RealtimeProbe probe;
    release(allocate(64));
    return probe.Stop().allocations > 0;
}

}  // namespace

void CheckRealtime(CheckContext& context) {
    Findings& findings = context.findings;
    const std::string scope = RealtimeProbeScope();
    if (scope.empty()) return findings.Note("not measurable in this build: nothing counted");

    auto rig = ModuleRig::Create(context.library, context.info);
    if (!rig) return findings.Fail("makeModule refused");
    rig->Allocate(4096);
    rig->Open();
    int measured = 0;
    auto measure = [&](int32_t start, int32_t count, const std::string& where) {
        RealtimeCounts counts;
        rig->FillNormalInputs(context.random);
        rig->Process(start, count, findings, where, &counts);
        ++measured;
        if (counts.total()) findings.Fail(where + ": " + counts.Describe());
    };
    // Opened here, first processed on a thread that never ran the module.
    OnFreshThread([&] {
        measure(0, 64, "first process call of the run, on a new thread");
        measure(0, 1, "count 1");
        measure(3, 4093, "count 4093 at start 3");
        measure(0, 0, "count 0");
        measure(0, -1, "count -1");
    });
    OnFreshThread([&] { measure(0, 1, "first process call on a new thread, count 1"); });
    if (!context.info.outputs.empty() && !context.info.inputs.empty()) {
        rig->Wire(context.info.outputs.front(), context.info.inputs.front());
        OnFreshThread([&] { measure(0, 512, "in place, first call on a new thread"); });
        measure(0, 512, "in place");
    }
    for (int i = 0; i < 50; ++i) {
        const int32_t count = static_cast<int32_t>(context.random.Between(1, 4096));
        measure(0, count, "count " + std::to_string(count));
    }
    findings.Note(std::to_string(measured) + " process calls counted for " + scope + ": none seen" +
                  (ProbeSeesAllocations() ? ""
                                          : " (allocations not measured: one of ztvalidate's own never reached the "
                                            "probe, so the allocator was replaced under it, as valgrind does)"));
}

}  // namespace ztvalidate
