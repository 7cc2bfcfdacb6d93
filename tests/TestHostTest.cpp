// The test host itself: it queues the events a module adds and delivers them
// when its clock reaches their time stamps, splitting the block there.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "framework/ZTModule_base.h"
#include "host/testhost/HostedModule.h"
#include "tests/support/ContractRecorder.h"

namespace {

// Asks for a callback every 100 samples and records how it is processed.
class Ticker : public ZTModule_base {
public:
    using ZTModule_base::ZTModule_base;
    struct Run {
        uint32_t clock;
        int32_t start, count;
    };
    static std::vector<Run> runs;
    static std::vector<uint32_t> ticks;

    bool Open() noexcept override {
        SetProcessFunction(ProcessRoutineOf<&Ticker::Process>());
        RequestCallback(SampleClock() + 100, CallbackRoutineOf<&Ticker::Tick>());
        return ZTModule_base::Open();
    }
    void Process(int32_t start, int32_t count) noexcept { runs.push_back({SampleClock(), start, count}); }
    void Tick() noexcept {
        ticks.push_back(SampleClock());
        RequestCallback(SampleClock() + 100, CallbackRoutineOf<&Ticker::Tick>());
    }
};
std::vector<Ticker::Run> Ticker::runs;
std::vector<uint32_t> Ticker::ticks;

int32_t ZT_CDECL DescribeTicker(int32_t index, ModuleProperties* p) {
    p->flags = 0;
    return index == 0;
}
ModuleRecord* ZT_CDECL MakeTicker(int32_t, int32_t, ZTHostCallback callback, void* handle) {
    auto* module = new (std::nothrow) Ticker(callback, handle);
    return module ? module->GetRecord() : nullptr;
}

}  // namespace

TEST(TestHost, DeliversAddedEventsAtTheirClockInsideBlocks) {
    ContractRecorder contracts;
    auto library = testhost::PluginLibrary::Linked(&DescribeTicker, &MakeTicker);
    auto hosted = testhost::HostedModule::Create(*library);
    ASSERT_TRUE(hosted);
    hosted->SetClock(1000);
    hosted->Open();
    hosted->RunBlock(256);
    hosted->RunBlock(64);
    EXPECT_EQ(Ticker::ticks, (std::vector<uint32_t>{1100, 1200, 1300}));
    ASSERT_EQ(Ticker::runs.size(), 5u);
    // Block 1 is split at 100 and 200; block 2 at 300, i.e. offset 44.
    const int32_t expected[][3] = {{1000, 0, 100}, {1100, 100, 100}, {1200, 200, 56}, {1256, 0, 44}, {1300, 44, 20}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Ticker::runs[i].start, expected[i][1]) << i;
        EXPECT_EQ(Ticker::runs[i].count, expected[i][2]) << i;
    }
    EXPECT_EQ(hosted->clock(), 1320u);
    EXPECT_EQ(hosted->pending_events().size(), 1u);
    // Every event arrived at its own clock: no time-stamp report.
    EXPECT_TRUE(contracts.reports().empty());
}

TEST(TestHost, PinDefaultIsItsTextAsANumberElseZero) {
    struct Case {
        const char* text;  // null: the pin has no default text
        double value;
    };
    const Case cases[] = {{nullptr, 0.0}, {"10", 10.0}, {" 7\t", 7.0}, {"-0.25", -0.25}, {"1e3", 1000.0},
                          {"", 0.0},      {"  ", 0.0},  {"abc", 0.0}, {"1x", 0.0},     {"1 2", 0.0}};
    for (const Case& c : cases) {
        PinProperties properties{};
        properties.default_text = c.text;
        const testhost::PinInfo pin = testhost::PinInfo::Of(0, properties);
        EXPECT_EQ(pin.has_default, c.text != nullptr);
        EXPECT_EQ(pin.DefaultValue(), c.value) << (c.text ? c.text : "(none)");
    }
}
