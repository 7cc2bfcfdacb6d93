// Every saved fuzzer input (the seed corpus, and each input that once found a
// fault) replayed against the library linked in, with the contract reports
// counted: none may fail again.
#include <gtest/gtest.h>

#include <atomic>

#include "SavedFuzzInputs.h"
#include "boundary/Exports.h"
#include "framework/ContractCheck.h"
#include "host/testhost/FreshThread.h"
#include "host/validate/HostActions.h"

namespace {

std::atomic<uint64_t> g_reports{0};
void CountReport(const char*, const char*, int) { ++g_reports; }
uint64_t Reports() { return g_reports.load(); }

TEST(SavedFuzzInputs, ReplayWithoutFinding) {
    const zt::ContractHandler previous = zt::SetContractHandler(&CountReport);
    auto library = testhost::PluginLibrary::Linked(&getModuleProperties, &makeModule);
    ztvalidate::ModuleInfo info;
    std::string error;
    ASSERT_TRUE(ztvalidate::ModuleInfo::Probe(*library, info, error)) << error;
    ASSERT_FALSE(SavedFuzzInputs().empty());
    for (const SavedFuzzInput& input : SavedFuzzInputs()) {
        ztvalidate::Findings findings;
        // A fresh thread: the module's and the model's draws start together.
        OnFreshThread([&] {
            ztvalidate::HostActions actions(*library, info, &Reports);
            actions.Play(input.bytes.data(), input.bytes.size(), findings);
        });
        EXPECT_TRUE(findings.ok()) << input.name << ": " << findings.Summary();
    }
    zt::SetContractHandler(previous);
}

}  // namespace
