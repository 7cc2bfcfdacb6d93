// Timed events: delivery by type with the clock check, and hand-over to the host.
#include <gtest/gtest.h>

#include "tests/support/ContractRecorder.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/ScriptedModule.h"

namespace {

// Drives a ScriptedModule through the event entry of its ModuleRecord and checks what comes out on
// three sides: the calls RecordingHost saw, the contract expressions ContractRecorder gathered,
// and the module's own lists and counters. A test builds a ModuleEvent, sets host.clock where the
// stamp matters, and passes the event to Deliver. Tests on pins call OpenWith first, because an
// unopened module has none. The other direction, AddEvent and RequestCallback, is read back from
// the event held in the recorded HOST_ADD_EVENT call.
ModuleEvent Event(uint32_t time_stamp, int32_t type, int32_t int_value, int32_t extra_value,
                  uintptr_t pointer_value) {
    return ModuleEvent{time_stamp, type, int_value, extra_value, pointer_value, 0};
}

// A module opened with pin_count pins; the first two are described.
struct EventFixture : ::testing::Test {
    RecordingHost host;
    ScriptedModule module{RecordingHost::callback(), host.handle()};
    ContractRecorder contracts;
    float* members[2] = {};

    void OpenWith(intptr_t pin_count) {
        // Count and descriptions must be in place before Open, which builds the pins from them.
        host.pin_count = pin_count;
        module.descriptions = {ScriptedModule::Pin(DT_FSAMPLE, &members[0]),
                               ScriptedModule::Pin(DT_FSAMPLE, &members[1])};
        module.Open();
        // Drops the calls Open made, so a test sees only those its own events cause.
        host.calls.clear();
    }
    void Deliver(ModuleEvent e) {
        ModuleRecord* record = module.GetRecord();
        record->event(record->object, &e);
    }
};

}  // namespace

TEST_F(EventFixture, UnknownTypesAreIgnoredButTheClockIsAskedForEach) {
    OpenWith(2);
    for (int32_t type : {1, 3, 22, -1, 1000}) {
        host.calls.clear();
        // Stamp 0 agrees with the clock the host gives when a test sets none, so the clock check
        // itself reports nothing.
        Deliver(Event(0, type, 1, 2, 1));
        EXPECT_EQ(host.opcodes(), std::vector<int32_t>{HOST_GET_SAMPLE_CLOCK}) << type;
    }
    EXPECT_TRUE(module.status_changes.empty());
    EXPECT_TRUE(module.data_events.empty());
    EXPECT_TRUE(contracts.reports().empty());
}

TEST_F(EventFixture, DataEventsDeliverTheLowSixteenBitsOfExtraValue) {
    host.clock = 0x12345678u;
    // 0xBEEFCAFE keeps 0xCAFE, 51966, and loses 0xBEEF; a signed 16-bit value would read -13570
    // and fail below.
    Deliver(Event(0x12345678u, EV_DATA, -7, static_cast<int32_t>(0xBEEFCAFEu), 0));
    ASSERT_EQ(module.data_events.size(), 1u);
    EXPECT_EQ(module.data_events[0].time_stamp, 0x12345678u);
    EXPECT_EQ(module.data_events[0].value, -7);
    EXPECT_EQ(module.data_events[0].value16, 0xCAFE);
}

TEST_F(EventFixture, PinStatusReachesThePinThenTheModule) {
    OpenWith(3);
    Deliver(Event(0, EV_PIN_STATUS, 3, 0, 1));
    // A momentary status is passed on but not kept: the module hears 1 for pin 0, whose m_status
    // ends as STATUS_NONE, while pin 1 keeps its 3.
    Deliver(Event(0, EV_PIN_STATUS, STATUS_MOMENTARY, 0, 0));
    const std::vector<std::pair<int32_t, int32_t>> seen = {{1, 3}, {0, 1}};
    EXPECT_EQ(module.status_changes, seen);
    EXPECT_EQ(module.pins()[1].m_status, 3);
    EXPECT_EQ(module.pins()[0].m_status, STATUS_NONE);
    EXPECT_TRUE(contracts.reports().empty());
}

TEST_F(EventFixture, PinStatusForAMissingOrUnboundPinIsReportedAndIgnored) {
    Deliver(Event(0, EV_PIN_STATUS, 2, 0, 0));  // before Open: no pins
    EXPECT_EQ(contracts.expressions(), std::vector<std::string>{"m_pins != 0"});
    contracts.clear();

    OpenWith(3);  // pin 2 exists, but nothing describes it
    // 3 is the first index past three pins; -1 becomes the largest uintptr_t; INT32_MAX + 1 is
    // 0x80000000, which would turn negative if cut to 32 bits. Each must stop at the range check.
    const uintptr_t outside[] = {3, 1000, static_cast<uintptr_t>(-1),
                                 static_cast<uintptr_t>(INT32_MAX) + 1u};
    for (uintptr_t index : outside) Deliver(Event(0, EV_PIN_STATUS, 2, 0, index));
    Deliver(Event(0, EV_PIN_STATUS, 2, 0, 2));
    std::vector<std::string> expected(4, "index >= 0 && index < GetPinCount()");
    expected.push_back("pin->IsBound()");
    EXPECT_EQ(contracts.expressions(), expected);
    EXPECT_TRUE(module.status_changes.empty());
}

TEST_F(EventFixture, AnEventAtAnotherClockIsReportedAndStillDelivered) {
    host.clock = 100;
    Deliver(Event(100, EV_DATA, 1, 0, 0));
    EXPECT_TRUE(contracts.reports().empty());
    // One tick early and one late: the check is for equality, unlike the one in AddEvent, which
    // accepts later stamps.
    Deliver(Event(99, EV_DATA, 2, 0, 0));
    Deliver(Event(101, EV_DATA, 3, 0, 0));
    EXPECT_EQ(contracts.expressions(),
              std::vector<std::string>(2, "e->time_stamp == SampleClock()"));
    EXPECT_EQ(module.data_events.size(), 3u);
}

TEST_F(EventFixture, AddEventHandsTheHostAFullRecordAndChecksTheStampUnsigned) {
    host.clock = 5;
    module.AddEvent(5, EV_DATA, -1, static_cast<int32_t>(0xFFFF1234u), 77);
    EXPECT_TRUE(contracts.reports().empty());
    module.AddEvent(0xFFFFFFFFu, EV_DATA, 0, 0, 0);  // far future, not negative
    EXPECT_TRUE(contracts.reports().empty());
    module.AddEvent(4, 9, 0, 0, 0);  // past: reported, handed over all the same
    EXPECT_EQ(contracts.expressions(), std::vector<std::string>{"p_time_stamp >= SampleClock()"});

    std::vector<ModuleEvent> added;
    for (const RecordedCall& call : host.calls) {
        if (call.opcode != HOST_ADD_EVENT) continue;
        EXPECT_EQ(call.index, 0);
        EXPECT_EQ(call.value, 0);
        EXPECT_EQ(call.opt, 0.0f);
        added.push_back(call.event);
    }
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].time_stamp, 5u);
    EXPECT_EQ(added[0].event_type, EV_DATA);
    EXPECT_EQ(added[0].int_value, -1);
    // All 32 bits go out to the host; the cut to sixteen belongs to delivery.
    EXPECT_EQ(static_cast<uint32_t>(added[0].extra_value), 0xFFFF1234u);
    EXPECT_EQ(added[0].pointer_value, 77u);
    for (const ModuleEvent& e : added) EXPECT_EQ(e.reserved, 0);
    EXPECT_EQ(added[2].time_stamp, 4u);
}

TEST_F(EventFixture, RequestedCallbacksComeBackAndForeignOnesAreRefused) {
    host.clock = 40;
    const CallbackRoutine tick = CallbackRoutineOf<&ScriptedModule::Tick>();
    module.RequestCallback(64, tick);
    ASSERT_EQ(host.calls.back().opcode, HOST_ADD_EVENT);
    const ModuleEvent requested = host.calls.back().event;
    EXPECT_EQ(requested.event_type, EV_CALLBACK);
    EXPECT_EQ(requested.time_stamp, 64u);
    EXPECT_EQ(requested.int_value, 0);
    EXPECT_EQ(requested.extra_value, 0);
    EXPECT_EQ(requested.pointer_value, reinterpret_cast<uintptr_t>(tick.entry));

    // The clock has to reach the requested time first, or the delivery would report a stamp
    // mismatch.
    host.clock = 64;
    Deliver(requested);
    EXPECT_EQ(module.callbacks, 1);
    EXPECT_TRUE(contracts.reports().empty());

    // An entry this object never handed out is not called.
    Deliver(Event(64, EV_CALLBACK, 0, 0, 0));
    Deliver(Event(64, EV_CALLBACK, 0, 0, 0x1234));
    EXPECT_EQ(module.callbacks, 1);
    EXPECT_EQ(contracts.expressions(), std::vector<std::string>(2, "IsRequestedCallback(entry)"));
}

TEST_F(EventFixture, ANullEventIsReportedAndIgnored) {
    ModuleRecord* record = module.GetRecord();
    // No stamp can be read from a null event, so the null check comes first and the host is not
    // even asked for its clock.
    record->event(record->object, nullptr);
    EXPECT_EQ(contracts.expressions(), std::vector<std::string>{"e != 0"});
    EXPECT_TRUE(host.calls.empty());
}
