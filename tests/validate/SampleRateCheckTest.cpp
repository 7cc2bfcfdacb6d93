// The sample-rate check on a module the registry knows: after each rate
// change on a live object its blocks must equal a fresh object's opened at
// the new rate. PhaseStep (Frequency / rate, no state) is given an entry of
// its own here; its sound build passes, the build that keeps the rate it
// opened with fails, naming the change and the first sample that differs.
#include <gtest/gtest.h>

#include <string>

#include "host/validate/CheckRunner.h"
#include "host/validate/Checks.h"

namespace {

ztvalidate::CheckResult RunSampleRateCheck(const std::string& file) {
    std::string error;
    auto library = testhost::PluginLibrary::Load(file, error);
    EXPECT_TRUE(library) << error;
    if (!library) return {};
    ztvalidate::ModuleInfo info;
    EXPECT_TRUE(ztvalidate::ModuleInfo::Probe(*library, info, error)) << error;
    registry::KnownModule entry;
    entry.identifier = info.identifier;
    entry.framework = true;
    info.known = &entry;
    return ztvalidate::RunCheck(*ztvalidate::FindCheck("sample-rate"), *library, info, 7);
}

TEST(SampleRateCheck, KnownModuleFollowsEveryRateChange) {
    const ztvalidate::CheckResult result = RunSampleRateCheck("PhaseStep-sound.ztp");
    EXPECT_TRUE(result.passed) << result.Line("sample-rate");
    EXPECT_NE(result.summary.find("equal to a fresh object opened at the new rate"), std::string::npos)
        << result.summary;
}

TEST(SampleRateCheck, KnownModuleKeepingTheRateItOpenedWithFails) {
    const ztvalidate::CheckResult result = RunSampleRateCheck("PhaseStep-rate-at-open.ztp");
    EXPECT_FALSE(result.passed);
    EXPECT_NE(result.summary.find("after the rate changed from 48000 to 96000 on a live object, block 0: Out[0] = "),
              std::string::npos)
        << result.summary;
    EXPECT_NE(result.summary.find("a fresh object opened at 96000 gives"), std::string::npos) << result.summary;
}

}  // namespace
