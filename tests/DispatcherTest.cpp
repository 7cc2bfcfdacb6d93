// The module base: its dispatcher table, its host calls and its lifecycle.
#include <gtest/gtest.h>

#include <cstring>

#include "noise/CauchyNoise.h"
#include "tests/support/ContractRecorder.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/ScriptedModule.h"

namespace {

// Goes through the function pointer in the record, as a host does, not through a method of the
// module. After MOD_CLOSE the object is deleted and the record inside it is gone, so neither may
// be touched again. This is also why the modules closed this way are made with new, while those on
// the stack are never sent MOD_CLOSE.
int32_t Dispatch(ZTModule_base* module, int32_t opcode, int32_t index = 0, int32_t value = 0,
                 void* pointer = nullptr, float opt = 0.0f) {
    ModuleRecord* record = module->GetRecord();
    return record->dispatcher(record, opcode, index, value, pointer, opt);
}

// Process routines with the host's argument types are taken; one whose
// parameters the host's int32_t would silently convert to is refused at
// compile time.
struct Signatures {
    void Exact(int32_t, int32_t) noexcept {}
    // A const reference to int32_t binds to the host's argument without a conversion, so it counts
    // as an exact match. This one also lacks noexcept, which in C++17 is part of the function's
    // type: both forms have to be accepted.
    void ByConstReference(const int32_t&, const int32_t&) {}
    void Unsigned(uint32_t, uint32_t) noexcept {}
    // Widening would lose no value, yet it is still a conversion and is refused like the narrowing
    // ones.
    void Wide(int64_t, int32_t) noexcept {}
    void Floating(int32_t, float) noexcept {}
    void OneArgument(int32_t) noexcept {}
    // The parameters are right and only the return type differs, so this isolates the rule that a
    // process routine returns void.
    int32_t Answers(int32_t, int32_t) noexcept { return 0; }
};
static_assert(zt::IsProcessRoutine<&Signatures::Exact>, "");
static_assert(zt::IsProcessRoutine<&Signatures::ByConstReference>, "");
static_assert(zt::IsProcessRoutine<&CauchyNoise::ProcessNoise>, "");
static_assert(!zt::IsProcessRoutine<&Signatures::Unsigned>, "");
static_assert(!zt::IsProcessRoutine<&Signatures::Wide>, "");
static_assert(!zt::IsProcessRoutine<&Signatures::Floating>, "");
static_assert(!zt::IsProcessRoutine<&Signatures::OneArgument>, "");
static_assert(!zt::IsProcessRoutine<&Signatures::Answers>, "");

}  // namespace

TEST(ModuleBase, StartsWithTheDefaultSettingsAndKeepsWhatTheHostSends) {
    RecordingHost host;
    auto* module = new ScriptedModule(RecordingHost::callback(), host.handle());
    EXPECT_EQ(module->GetSampleRate(), 44100.0f);
    EXPECT_EQ(module->GetBlockSize(), 1024);

    // The sample rate is exactly opt, whatever value holds; the block size is value.
    EXPECT_EQ(Dispatch(module, MOD_SET_SAMPLE_RATE, 7, 96000, nullptr, 48000.5f), 0);
    EXPECT_EQ(module->GetSampleRate(), 48000.5f);
    EXPECT_EQ(Dispatch(module, MOD_SET_BLOCK_SIZE, 0, 256, nullptr, 3.0f), 0);
    EXPECT_EQ(module->GetBlockSize(), 256);
    EXPECT_EQ(module->GetSampleRate(), 48000.5f);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(Dispatch(module, MOD_CLOSE), 1);
}

TEST(ModuleBase, OpcodesWithoutActionAnswerZeroAndChangeNothing) {
    RecordingHost host;
    ContractRecorder contracts;
    auto* module = new ScriptedModule(RecordingHost::callback(), host.handle());
    const ModuleRecord before = *module->GetRecord();
    // The arguments are all nonzero so that a stray store shows: an opcode wrongly treated as the
    // sample rate would leave 5.0 instead of 44100, one treated as the block size 4 instead of
    // 1024.
    for (int32_t opcode : {4, 5, 9, 11, 13, 14, 100, 1000, -1, INT32_MIN}) {
        EXPECT_EQ(Dispatch(module, opcode, 3, 4, &host, 5.0f), 0) << opcode;
    }
    EXPECT_EQ(0, std::memcmp(&before, module->GetRecord(), sizeof before));
    EXPECT_EQ(module->GetSampleRate(), 44100.0f);
    EXPECT_EQ(module->GetBlockSize(), 1024);
    EXPECT_EQ(module->pins(), nullptr);
    EXPECT_TRUE(module->queried.empty());
    EXPECT_TRUE(contracts.reports().empty());
    EXPECT_TRUE(host.calls.empty());
    Dispatch(module, MOD_CLOSE);
}

TEST(ModuleBase, OpcodesSevenAndTenReportFalseAndEightAndTwelveReachTheModule) {
    RecordingHost host;
    ContractRecorder contracts;
    auto* module = new ScriptedModule(RecordingHost::callback(), host.handle());
    EXPECT_EQ(Dispatch(module, 7), 0);
    EXPECT_EQ(Dispatch(module, 10), 0);
    // One report per opcode. The size is asserted, since the loop below would pass without
    // checking anything on an empty list.
    ASSERT_EQ(contracts.reports().size(), 2u);
    for (const ContractReport& r : contracts.reports()) {
        EXPECT_EQ(r.expression, "false");
        EXPECT_EQ(r.source, "ZTModule_base");
        // Only the sign is checked, so the test does not depend on where in its source the report
        // is raised.
        EXPECT_GT(r.line, 0);
    }
    int target = 0;
    EXPECT_EQ(Dispatch(module, 8), 0);
    // The module gets the index and the pointer, recorded as a pair, while the answer to the host
    // stays 0.
    EXPECT_EQ(Dispatch(module, 12, 42, 0, &target), 0);
    EXPECT_EQ(module->dispatch8, 1);
    ASSERT_EQ(module->dispatch12.size(), 1u);
    EXPECT_EQ(module->dispatch12[0].first, 42);
    EXPECT_EQ(module->dispatch12[0].second, &target);
    Dispatch(module, MOD_CLOSE);
}

TEST(ModuleBase, PinPropertiesQueryHandsOverTheHostsRecordUncleared) {
    RecordingHost host;
    auto* module = new ScriptedModule(RecordingHost::callback(), host.handle());
    module->descriptions.push_back(ScriptedModule::Pin(DT_FSAMPLE, nullptr));
    PinProperties record;
    std::memset(&record, 0x5C, sizeof record);
    const PinProperties pattern = record;
    EXPECT_EQ(Dispatch(module, MOD_GET_PIN_PROPERTIES, 0, 0, &record), 1);
    ASSERT_EQ(module->arrived.size(), 1u);
    // The comparison uses the copy the module took on arrival, because the host's own record may
    // have been filled in by the time the call returns.
    EXPECT_EQ(0, std::memcmp(&module->arrived[0], &pattern, sizeof pattern));
    // With a single description, index 1 is the first one past the end.
    EXPECT_EQ(Dispatch(module, MOD_GET_PIN_PROPERTIES, 1, 0, &record), 0);
    EXPECT_EQ(Dispatch(module, MOD_GET_PIN_PROPERTIES, -1, 0, &record), 0);
    Dispatch(module, MOD_CLOSE);
}

TEST(ModuleBase, PinPropertiesQueryWithoutARecordIsAContractReport) {
    ContractRecorder contracts;
    auto* module = new CauchyNoise(nullptr, nullptr);
    EXPECT_EQ(Dispatch(module, MOD_GET_PIN_PROPERTIES, 0, 0, nullptr), 0);
    // Comparing the whole list also proves that the missing record is reported exactly once.
    EXPECT_EQ(contracts.expressions(), std::vector<std::string>{"pointer != 0"});
    Dispatch(module, MOD_CLOSE);
}

TEST(ModuleBase, BaseDescribesNoPinsAndLeavesTheRecordAlone) {
    ZTModule_base base(nullptr, nullptr);
    for (int32_t index : {0, 1, 3, -1, INT32_MIN}) {
        PinProperties record;
        std::memset(&record, 0x33, sizeof record);
        const PinProperties pattern = record;
        EXPECT_FALSE(base.GetPinProperties(index, &record));
        EXPECT_EQ(0, std::memcmp(&record, &pattern, sizeof record));
    }
}

TEST(ModuleBase, WithoutACallbackEveryHostCallYieldsZero) {
    ZTModule_base base(nullptr, nullptr);
    for (int32_t opcode : {0, 3, 7, 14, 19, 22, -1}) EXPECT_EQ(base.CallHost(opcode, 1, 2, &base, 3.0f), 0);
    EXPECT_EQ(base.SampleClock(), 0u);
    // No pins either: Open finds a pin count of 0.
    base.Open();
    EXPECT_EQ(base.GetPinCount(), 0);
}

TEST(ModuleBase, CallHostPassesTheRecordAndEveryArgument) {
    RecordingHost host;
    // Above INT32_MAX: read as a signed 32-bit number this clock would be -16.
    host.clock = 0xFFFFFFF0u;
    ScriptedModule module(RecordingHost::callback(), host.handle());
    int target = 0;
    module.CallHost(99, -5, 77, &target, 2.5f);
    EXPECT_EQ(module.SampleClock(), 0xFFFFFFF0u);  // unsigned, not cached
    host.clock = 12;
    EXPECT_EQ(module.SampleClock(), 12u);
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0].opcode, 99);
    EXPECT_EQ(host.calls[0].index, -5);
    EXPECT_EQ(host.calls[0].value, 77);
    EXPECT_EQ(host.calls[0].pointer, reinterpret_cast<uintptr_t>(&target));
    EXPECT_EQ(host.calls[0].opt, 2.5f);
    // Call 0 is the explicit CallHost above; calls 1 and 2 come from the two SampleClock queries,
    // one host call each.
    for (int i : {1, 2}) {
        EXPECT_EQ(host.calls[i].opcode, HOST_GET_SAMPLE_CLOCK);
        EXPECT_EQ(host.calls[i].index, 0);
        EXPECT_EQ(host.calls[i].value, 0);
        EXPECT_EQ(host.calls[i].pointer, 0u);
        EXPECT_EQ(host.calls[i].opt, 0.0f);
    }
}

TEST(ModuleBase, SetProcessFunctionUpdatesTheRecordBeforeTellingTheHost) {
    RecordingHost host;
    ScriptedModule module(RecordingHost::callback(), host.handle());
    const ZTProcessEntry initial = module.GetRecord()->process;
    EXPECT_EQ(module.GetProcessFunction().entry, initial);

    // The routine is never run on this module; its entry serves only as a value that differs from
    // the initial one.
    const ProcessRoutine noise = ProcessRoutineOf<&CauchyNoise::ProcessNoise>();
    module.SetProcessFunction(noise);
    EXPECT_EQ(module.GetRecord()->process, noise.entry);
    EXPECT_EQ(module.GetProcessFunction(), noise);
    ASSERT_EQ(host.calls.size(), 1u);
    const RecordedCall& call = host.calls[0];
    EXPECT_EQ(call.opcode, HOST_SET_PROCESS_FUNCTION);
    // The entry the record held while the callback was running. Had the host been told first, this
    // would still be the initial routine.
    EXPECT_EQ(call.process_at_call, noise.entry);
    EXPECT_EQ(call.index, 0);
    EXPECT_EQ(call.value, 0);
    EXPECT_EQ(call.pointer, 0u);
    EXPECT_EQ(call.opt, 0.0f);
    module.SetProcessFunction(ProcessRoutineOf<&ZTModule_base::DefaultProcess>());
    // Selecting the default routine again gives back the very entry the constructor installed.
    EXPECT_EQ(module.GetRecord()->process, initial);
}

TEST(ModuleBase, ProcessBeforeOpenDoesNothing) {
    RecordingHost host;
    auto* module = new CauchyNoise(RecordingHost::callback(), host.handle());
    ModuleRecord* record = module->GetRecord();
    const ModuleRecord before = *record;
    // The process entry takes the object, whereas the dispatcher takes the record. No buffers are
    // bound at this point, so the routine must return without reading or writing samples, also for
    // the negative count below.
    record->process(record->object, 0, 1024);
    record->process(record->object, 5, -3);
    EXPECT_EQ(0, std::memcmp(&before, record, sizeof before));
    EXPECT_TRUE(host.calls.empty());
    Dispatch(module, MOD_CLOSE);
}

TEST(ModuleBase, OpenAnswersZeroAndSelectsTheNoiseRoutineAndCloseAnswersOne) {
    RecordingHost host;
    host.pin_count = 4;
    auto* module = new CauchyNoise(RecordingHost::callback(), host.handle());
    ModuleRecord* record = module->GetRecord();
    const ZTDispatcherEntry dispatcher = record->dispatcher;
    const ZTEventEntry event = record->event;
    EXPECT_EQ(Dispatch(module, MOD_OPEN), 0);
    EXPECT_EQ(record->process, ProcessRoutineOf<&CauchyNoise::ProcessNoise>().entry);
    EXPECT_EQ(record->dispatcher, dispatcher);
    EXPECT_EQ(record->event, event);
    // Drops the calls made by Open, so that the check after closing sees only those of MOD_CLOSE.
    host.calls.clear();
    EXPECT_EQ(Dispatch(module, MOD_CLOSE), 1);
    EXPECT_TRUE(host.calls.empty());  // no host call while closing
}

TEST(ModuleBase, CloseDeletesTheObjectWithItsPins) {
    // Under the sanitizers and valgrind this also shows the pin array is freed.
    for (intptr_t pin_count : {0, 3}) {
        RecordingHost host;
        host.pin_count = pin_count;
        bool destroyed = false;
        auto* module = new ScriptedModule(RecordingHost::callback(), host.handle());
        // The flag lives outside the module, so it can still be read once the object is gone.
        module->m_destroyed = &destroyed;
        module->descriptions.push_back(ScriptedModule::Pin(DT_LOCAL32, nullptr));
        Dispatch(module, MOD_OPEN);
        const size_t calls_before = host.calls.size();
        EXPECT_EQ(Dispatch(module, MOD_CLOSE), 1);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(host.calls.size(), calls_before);
    }
    // A module never opened frees only itself.
    bool destroyed = false;
    auto* module = new ScriptedModule(nullptr, nullptr);
    module->m_destroyed = &destroyed;
    EXPECT_EQ(Dispatch(module, MOD_CLOSE), 1);
    EXPECT_TRUE(destroyed);
}

TEST(ModuleBase, GetPinChecksThatThePinExists) {
    ContractRecorder contracts;
    RecordingHost host;
    host.pin_count = 2;
    ScriptedModule module(RecordingHost::callback(), host.handle());
    EXPECT_EQ(module.GetPin(0), nullptr);
    // Before Open there is no pin array, so even index 0 is refused. The single report shows that
    // the range check is not reached as well.
    EXPECT_EQ(contracts.expressions(), std::vector<std::string>{"m_pins != 0"});
    contracts.clear();

    module.Open();
    EXPECT_EQ(module.GetPin(1), &module.pins()[1]);
    EXPECT_TRUE(contracts.reports().empty());
    // With two pins the valid indices are 0 and 1, so 2 is the first one too high. Each bad index
    // yields null and adds one report, hence the three below.
    for (int32_t index : {2, -1, INT32_MAX}) EXPECT_EQ(module.GetPin(index), nullptr);
    ASSERT_EQ(contracts.reports().size(), 3u);
    EXPECT_EQ(contracts.reports()[0].expression, "index >= 0 && index < GetPinCount()");
    EXPECT_EQ(contracts.reports()[0].source, "ZTModule_base");
}
