// The seeded fuzzer over the entry points: random byte scripts played as host
// actions (HostActions.h). The seed printed with the run repeats them.
#include <vector>

#include "host/validate/Checks.h"
#include "host/validate/HostActions.h"

namespace ztvalidate {

void CheckRandomActions(CheckContext& context) {
    constexpr int kScripts = 200;
    HostActions actions(context.library, context.info, context.contract_reports);
    std::vector<uint8_t> script;
    for (int i = 0; i < kScripts && context.findings.ok(); ++i) {
        script.resize(static_cast<std::size_t>(context.random.Between(16, 1024)));
        for (uint8_t& byte : script) byte = static_cast<uint8_t>(context.random.Next32());
        Findings found;
        actions.Play(script.data(), script.size(), found);
        if (!found.ok()) context.findings.Fail("script " + std::to_string(i) + ": " + found.Summary());
    }
    context.findings.Note(std::to_string(kScripts) + " random scripts of host actions played");
}

}  // namespace ztvalidate
