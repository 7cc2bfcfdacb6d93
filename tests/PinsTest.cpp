// Pin set-up from the host's count and the module's descriptions, pin
// binding by data type, and pin status in both directions.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/ZTPinArray.h"
#include "tests/support/ContractRecorder.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/ScriptedModule.h"

namespace {

// Drives pin set-up and single pins against a recording host and a scripted module, then checks
// the calls each side received and the state left in the pins. The parameterised cases run
// SetupPins with different host counts and description lists. Later tests cover counts that cannot
// be used, a repeated Open, and ZTPin::Init, status and transmit calls on a lone pin. Each test
// sets the host's fields before the call that reads them, since the recorders only show what
// happened afterwards.
struct SetupCase {
    const char* name;
    int described;             // pins the module describes
    bool autoduplicate_last;   // the last description carries PIN_AUTODUPLICATE
    intptr_t host_count;
    // The walk asks from 0 until an index is either not described or equal to the host's count,
    // then asks once more for the index before it. With 2 described and a count of 5 that gives 0,
    // 1, 2, then 1 again; with a count of 0 it gives 0, then -1.
    std::vector<int32_t> queries;        // indices GetPinProperties is asked for
    // Pins with a member variable need no host buffer, so only duplicated pins appear here: 2
    // described and a count of 5 give 2, 3, 4.
    std::vector<int32_t> buffer_calls;   // HOST_GET_PIN_BUFFER indices
    int bound;                           // pins bound afterwards
    friend void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }
};

class SetupPinsTest : public ::testing::TestWithParam<SetupCase> {};

// Gives each described pin a distinct address to be recognised by. A case may describe at most 8
// pins; the largest here describes 5.
float* g_members[8];

}  // namespace

TEST_P(SetupPinsTest, AsksInOrderAndBindsWhatTheHostHas) {
    const SetupCase& c = GetParam();
    RecordingHost host;
    host.pin_count = c.host_count;
    ScriptedModule module(RecordingHost::callback(), host.handle());
    for (int i = 0; i < c.described; ++i) {
        const bool last = i == c.described - 1;
        module.descriptions.push_back(ScriptedModule::Pin(
            DT_FSAMPLE, &g_members[i], last && c.autoduplicate_last ? PIN_AUTODUPLICATE : 0));
    }
    module.SetupPins();

    EXPECT_EQ(module.queried, c.queries);
    // Every record the set-up hands over arrives cleared.
    for (const PinProperties& p : module.arrived) {
        // Filled with memset because memcmp below also compares padding bytes, which an
        // initialiser need not clear.
        PinProperties zero;
        std::memset(&zero, 0, sizeof zero);
        EXPECT_EQ(0, std::memcmp(&p, &zero, sizeof p));
    }
    std::vector<int32_t> buffer_calls;
    for (const RecordedCall& call : host.calls)
        if (call.opcode == HOST_GET_PIN_BUFFER) buffer_calls.push_back(call.index);
    EXPECT_EQ(buffer_calls, c.buffer_calls);
    // The count has to be asked for before anything else, as it bounds the walk over the
    // descriptions.
    EXPECT_EQ(host.opcodes().front(), HOST_GET_PIN_COUNT);

    // Holds for a count of 0 too: an empty array is still an array, and null is kept for counts
    // that cannot be allocated.
    ASSERT_NE(module.pins(), nullptr);
    ASSERT_EQ(module.GetPinCount(), c.host_count);
    int bound = 0;
    for (int32_t i = 0; i < module.GetPinCount(); ++i) {
        const ZTPin& pin = module.pins()[i];
        // The array has the host's size even when fewer pins are described. With 2 described, a
        // count of 4 and no duplicate flag, pins 2 and 3 exist but stay unbound.
        if (!pin.IsBound()) continue;
        ++bound;
        EXPECT_EQ(pin.m_index, i);
        EXPECT_EQ(pin.m_module, &module);
        EXPECT_EQ(pin.m_datatype, DT_FSAMPLE);
        if (i < c.described) {
            EXPECT_EQ(pin.m_variable, &g_members[i]);
        } else {
            // A duplicated pin keeps its own buffer, asked of the host.
            EXPECT_EQ(pin.m_variable, &pin.m_localvalue);
            EXPECT_EQ(reinterpret_cast<intptr_t>(pin.m_localvalue.samples), RecordingHost::BufferFor(i));
        }
    }
    EXPECT_EQ(bound, c.bound);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupPinsTest,
    ::testing::Values(
        SetupCase{"NoiseModuleFourPins", 4, false, 4, {0, 1, 2, 3, 4, 3}, {}, 4},
        SetupCase{"HostCountZero", 4, false, 0, {0, -1}, {}, 0},
        SetupCase{"NoDescriptions", 0, false, 3, {0, -1}, {}, 0},
        SetupCase{"AutoDuplicateToFive", 2, true, 5, {0, 1, 2, 1}, {2, 3, 4}, 5},
        SetupCase{"AutoDuplicateNotNeeded", 2, true, 2, {0, 1, 2, 1}, {}, 2},
        SetupCase{"MoreDescribedThanCounted", 5, false, 3, {0, 1, 2, 3, 2}, {}, 3},
        SetupCase{"FewerDescribedWithoutFlag", 2, false, 4, {0, 1, 2, 1}, {}, 2}),
    [](const ::testing::TestParamInfo<SetupCase>& info) { return std::string(info.param.name); });

// A negative count is reported and then handled like zero, so the array is non-null and empty,
// unlike the oversized counts in the next test.
TEST(SetupPins, ANegativeCountIsAContractReportAndGivesNoPins) {
    ContractRecorder contracts;
    RecordingHost host;
    host.pin_count = -1;
    ScriptedModule module(RecordingHost::callback(), host.handle());
    module.descriptions.push_back(ScriptedModule::Pin(DT_FSAMPLE, &g_members[0]));
    module.SetupPins();
    EXPECT_EQ(contracts.expressions(), std::vector<std::string>{"pin_count >= 0"});
    EXPECT_NE(module.pins(), nullptr);
    EXPECT_EQ(module.GetPinCount(), 0);
}

TEST(SetupPins, ACountTooLargeToAllocateLeavesNoPins) {
    // The second value is the first count above the limit; it is widened before the addition so
    // that the sum cannot overflow a narrower type.
    for (intptr_t count : {intptr_t(INT32_MAX), intptr_t(zt::kMaxPinCount) + 1}) {
        RecordingHost host;
        host.pin_count = count;
        ScriptedModule module(RecordingHost::callback(), host.handle());
        module.descriptions.push_back(ScriptedModule::Pin(DT_FSAMPLE, &g_members[0]));
        module.SetupPins();
        EXPECT_EQ(module.pins(), nullptr);
        EXPECT_EQ(module.GetPinCount(), 0);
        // Set-up gives up before the module is asked for any description.
        EXPECT_TRUE(module.queried.empty());
    }
}

TEST(SetupPins, ASecondOpenReplacesThePinArray) {
    // The first array is released (the leak checkers of the sanitizer and
    // valgrind runs see it); the new one answers the new count.
    RecordingHost host;
    host.pin_count = 4;
    ScriptedModule module(RecordingHost::callback(), host.handle());
    module.Open();
    host.pin_count = 2;
    module.Open();
    EXPECT_EQ(module.GetPinCount(), 2);
}

TEST(PinInit, BindsStorageByDataType) {
    struct Case {
        int32_t datatype;
        bool own_storage;
    };
    // The last two values match none of the named types; they must leave the pin without a
    // variable and cause no host call.
    const Case cases[] = {{DT_LOCAL16, true}, {DT_NOSTORE1, false}, {DT_NOSTORE2, false},
                          {DT_NOSTORE3, false}, {DT_LOCAL8, true}, {DT_FSAMPLE, true},
                          {DT_LOCAL32, true}, {7, false}, {-1, false}};
    for (const Case& c : cases) {
        RecordingHost host;
        ScriptedModule module(RecordingHost::callback(), host.handle());
        ZTPin pin;
        pin.Init(&module, 6, c.datatype, nullptr);
        EXPECT_EQ(pin.m_variable, c.own_storage ? static_cast<void*>(&pin.m_localvalue) : nullptr) << c.datatype;
        EXPECT_EQ(pin.m_status, STATUS_NONE);
        EXPECT_EQ(pin.m_index, 6);
        const bool asks_buffer = c.datatype == DT_FSAMPLE;
        // Asserted rather than expected, because the checks below index the first call.
        ASSERT_EQ(host.calls.size(), asks_buffer ? 1u : 0u) << c.datatype;
        if (asks_buffer) {
            EXPECT_EQ(host.calls[0].opcode, HOST_GET_PIN_BUFFER);
            EXPECT_EQ(host.calls[0].index, 6);
            EXPECT_EQ(reinterpret_cast<intptr_t>(pin.m_localvalue.samples), RecordingHost::BufferFor(6));
        }
    }
}

TEST(PinInit, AGivenVariableIsUsedWithoutAskingTheHost) {
    RecordingHost host;
    ScriptedModule module(RecordingHost::callback(), host.handle());
    ZTPin pin;
    // A leftover value, to show that Init clears the local storage even when the pin is bound
    // elsewhere.
    pin.m_localvalue.value32 = 1234;
    pin.Init(&module, 0, DT_FSAMPLE, &g_members[0]);
    EXPECT_EQ(pin.m_variable, &g_members[0]);
    EXPECT_EQ(pin.m_localvalue.value32, 0);
    EXPECT_TRUE(host.calls.empty());
}

TEST(PinStatus, MomentaryIsSeenOnlyWhileTheModuleIsTold) {
    RecordingHost host;
    ScriptedModule module(RecordingHost::callback(), host.handle());
    ZTPin pin;
    pin.Init(&module, 2, DT_FSAMPLE, &g_members[0]);
    pin.OnStatusUpdate(STATUS_MOMENTARY);
    EXPECT_EQ(pin.m_status, STATUS_NONE);
    pin.OnStatusUpdate(STATUS_STREAMING);
    EXPECT_EQ(pin.m_status, STATUS_STREAMING);
    pin.OnStatusUpdate(77);
    EXPECT_EQ(pin.m_status, 77);
    // The module hears of all three updates as index and status, including the momentary one that
    // m_status no longer shows and the unnamed value 77.
    const std::vector<std::pair<int32_t, int32_t>> seen = {{2, 1}, {2, 2}, {2, 77}};
    EXPECT_EQ(module.status_changes, seen);
}

TEST(PinStatus, TransmitStatusChangeCarriesTheClockInThePointer) {
    RecordingHost host;
    ScriptedModule module(RecordingHost::callback(), host.handle());
    ZTPin pin;
    pin.Init(&module, 3, DT_FSAMPLE, &g_members[0]);
    pin.TransmitStatusChange(500, STATUS_STREAMING);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, HOST_SET_PIN_STATUS);
    EXPECT_EQ(host.calls[0].index, 3);
    EXPECT_EQ(host.calls[0].value, 2);
    EXPECT_EQ(host.calls[0].pointer, 500u);
    EXPECT_EQ(host.calls[0].opt, 0.0f);
    // Transmitting only tells the host; the pin's own status changes through OnStatusUpdate.
    EXPECT_EQ(pin.m_status, STATUS_NONE);
}

TEST(PinOperations, TheUnusedOperationsCheckTheirContracts) {
    ContractRecorder contracts;
    RecordingHost host;
    host.clock = 10;
    ScriptedModule module(RecordingHost::callback(), host.handle());
    ZTPin pin;
    pin.Init(&module, 1, DT_LOCAL32, nullptr);
    // The clock is 10, so stamp 9 breaks the contract and stamp 10 just meets it.
    pin.TransmitValueChange(9, 5);   // in the past
    pin.TransmitValueChange(10, 5);  // now: fine
    EXPECT_FALSE(pin.QueryPin());
    EXPECT_EQ(pin.GetCurrentSample(), 0.0f);  // not a sample pin: reported; reads its storage
    // Each check is reported with its fixed line, not where it sits in the source.
    const std::vector<std::pair<std::string, int>> expected = {
        {"sampleclock >= m_module->SampleClock()", 73}, {"m_datatype == DT_FSAMPLE", 121}};
    std::vector<std::pair<std::string, int>> reported;
    for (const ContractReport& r : contracts.reports()) {
        EXPECT_EQ(r.source, "ZTPin");
        reported.emplace_back(r.expression, r.line);
    }
    EXPECT_EQ(reported, expected);
    // Init makes no host call for DT_LOCAL32, so the first two calls belong to the first transmit.
    // Stamp 9 still reaches the host: the contract reports but does not stop the call.
    EXPECT_EQ(host.calls[1].opcode, HOST_SET_PIN_VALUE);
    EXPECT_EQ(host.calls[1].pointer, 9u);
}
