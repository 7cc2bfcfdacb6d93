// libFuzzer target: every input is a script of host actions (make, describe,
// open with a pin count, dispatch, event, process with start, count and input
// values, close) played against the library linked in. A failed check of the
// output contract, the model, the opcode table or the contract reports
// aborts, so libFuzzer keeps the input; the sanitizers catch the rest.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "boundary/Exports.h"
#include "framework/ContractCheck.h"
#include "host/validate/HostActions.h"

namespace {

std::atomic<uint64_t> g_reports{0};

void CountReport(const char*, const char*, int) { ++g_reports; }
uint64_t Reports() { return g_reports.load(); }

struct Target {
    std::unique_ptr<testhost::PluginLibrary> library;
    ztvalidate::ModuleInfo info;
};

const Target& TheTarget() {
    static const Target target = [] {
        zt::SetContractHandler(&CountReport);
        Target t;
        t.library = testhost::PluginLibrary::Linked(&getModuleProperties, &makeModule);
        std::string error;
        if (!ztvalidate::ModuleInfo::Probe(*t.library, t.info, error)) {
            std::fprintf(stderr, "fuzz: %s\n", error.c_str());
            std::abort();
        }
        return t;
    }();
    return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Target& target = TheTarget();
    ztvalidate::Findings findings;
    ztvalidate::HostActions actions(*target.library, target.info, &Reports);
    actions.Play(data, size, findings);
    if (!findings.ok()) {
        std::fprintf(stderr, "fuzz: %s\n", findings.Summary().c_str());
        std::abort();
    }
    return 0;
}
