// What only a caller that links the library in can see: which host mistakes
// raise a contract report (and which expression it names), and that correct
// use raises none. Driven through the record's entries, as a host would.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "boundary/Exports.h"
#include "framework/ContractCheck.h"
#include "host/testhost/HostedModule.h"
#include "host/testhost/PluginLibrary.h"
#include "host/validate/ForeignRoutine.h"

namespace {

// Puts each row of kCases to a hosted module of the linked-in library and compares the reported
// contract expressions with the one the row expects, or with none. RecordReport appends to
// g_reports, and the test installs it only around Open and the row's act. Describing the pins
// beforehand and closing afterwards therefore run under the previous handler and are not judged.
std::vector<std::string> g_reports;
// Appends without a lock, so the calls a row makes must raise their reports on the test's own
// thread.
void RecordReport(const char* expression, const char*, int) { g_reports.push_back(expression); }

// One host behaviour: the pin count is replaced first, then the module is opened if asked, then
// act runs.
struct Case {
    const char* name;
    intptr_t pin_count;  // -2: the described pins
    bool open;
    std::function<void(testhost::HostedModule&)> act;
    const char* expected;  // the expression reported, or null for none
};

// Builds an event stamped relative to the host's clock, so it must be called after the clock is
// set. The pointer field carries the pin index for a status event and the routine's address for a
// callback event.
ModuleEvent Event(testhost::HostedModule& host, int32_t type, uintptr_t pointer, uint32_t stamp_offset = 0) {
    ModuleEvent event{};
    // The unsigned sum wraps: at clock 500 an offset of UINT32_MAX gives 499, a late event, and an
    // offset of 1 gives 501, an early one.
    event.time_stamp = host.clock() + stamp_offset;
    event.event_type = type;
    event.int_value = STATUS_STREAMING;
    event.pointer_value = pointer;
    return event;
}

// A row passes only on exactly one report with this very text, so rewording a checked condition in
// the library means changing it here too.
const Case kCases[] = {
    {"opcode 7", -2, true, [](testhost::HostedModule& h) { h.Dispatch(7); }, "false"},
    {"opcode 10", -2, true, [](testhost::HostedModule& h) { h.Dispatch(10); }, "false"},
    {"pin query without a record", -2, false, [](testhost::HostedModule& h) { h.Dispatch(MOD_GET_PIN_PROPERTIES, 0); },
     "pointer != 0"},
    {"pin status before Open", -2, false, [](testhost::HostedModule& h) { h.Deliver(Event(h, EV_PIN_STATUS, 0)); },
     "m_pins != 0"},
    {"pin status past the last pin", -2, true, [](testhost::HostedModule& h) { h.Deliver(Event(h, EV_PIN_STATUS, 4)); },
     "index >= 0 && index < GetPinCount()"},
    {"pin status for pin -1", -2, true,
     [](testhost::HostedModule& h) { h.Deliver(Event(h, EV_PIN_STATUS, UINTPTR_MAX)); },
     "index >= 0 && index < GetPinCount()"},
    {"pin status for an unbound pin", 64, true, [](testhost::HostedModule& h) { h.Deliver(Event(h, EV_PIN_STATUS, 10)); },
     "pin->IsBound()"},
    {"late event", -2, true, [](testhost::HostedModule& h) { h.Deliver(Event(h, EV_DATA, 0, UINT32_MAX)); },
     "e->time_stamp == SampleClock()"},
    {"early event", -2, true, [](testhost::HostedModule& h) { h.Deliver(Event(h, 1, 0, 1)); },
     "e->time_stamp == SampleClock()"},
    {"callback never handed out", -2, true,
     [](testhost::HostedModule& h) { h.Deliver(Event(h, EV_CALLBACK, ztvalidate::ForeignRoutineAddress())); },
     "IsRequestedCallback(entry)"},
    {"null event", -2, true, [](testhost::HostedModule& h) { h.record()->event(h.record()->object, nullptr); }, "e != 0"},
    {"negative pin count", -1, true, [](testhost::HostedModule&) {}, "pin_count >= 0"},
    // Correct use, and the cases the library answers without a report.
    {"on-time pin status", -2, true, [](testhost::HostedModule& h) { h.Deliver(Event(h, EV_PIN_STATUS, 3)); }, nullptr},
    {"on-time events of other types", -2, true,
     [](testhost::HostedModule& h) {
         // The elements of a braced list in a range-for must share one type, hence
         // int32_t{EV_DATA}.
         for (int32_t type : {1, int32_t{EV_DATA}, 3, 22, -1}) h.Deliver(Event(h, type, 0));
     },
     nullptr},
    {"pin count too large to allocate", INT32_MAX, true, [](testhost::HostedModule&) {}, nullptr},
    {"fewer than four pins", 2, true, [](testhost::HostedModule&) {}, nullptr},
    {"second Open", -2, true, [](testhost::HostedModule& h) { h.Open(); }, nullptr},
    {"pin queries in and out of range", -2, false,
     [](testhost::HostedModule& h) {
         // 0 and 3 are the first and last described pins; the other three lie outside on either
         // side.
         for (int32_t index : {0, 3, 4, -1, INT32_MIN}) {
             // A zeroed record for each query, so no answer carries over to the next.
             PinProperties record{};
             h.Dispatch(MOD_GET_PIN_PROPERTIES, index, 0, &record);
         }
     },
     nullptr},
    {"process calls of every count", -2, true,
     [](testhost::HostedModule& h) {
         // 64 is also the largest count processed below, from start 0.
         h.AllocateBuffers(64);
         for (int32_t count : {64, 1, 0, -1, INT32_MIN}) h.Process(0, count);
     },
     nullptr},
};

// Gives googletest a readable name for a failing row; it is found by argument-dependent lookup, so
// it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ContractReports : public ::testing::TestWithParam<Case> {};

TEST_P(ContractReports, ComeWhereTheRulesSay) {
    const Case& c = GetParam();
    auto library = testhost::PluginLibrary::Linked(&getModuleProperties, &makeModule);
    auto host = testhost::HostedModule::Create(*library);
    ASSERT_TRUE(host);
    host->DescribePins();
    if (c.pin_count != -2) host->SetPinCount(c.pin_count);
    // A clock above zero leaves room for a stamp one sample before it.
    host->SetClock(500);
    const zt::ContractHandler previous = zt::SetContractHandler(&RecordReport);
    // The list is global and still holds the previous row's reports.
    g_reports.clear();
    if (c.open) host->Open();
    c.act(*host);
    const std::vector<std::string> reports = g_reports;
    zt::SetContractHandler(previous);
    if (c.expected)
        EXPECT_EQ(reports, std::vector<std::string>{c.expected});
    else
        EXPECT_TRUE(reports.empty()) << "first report: " << reports.front();
    // The foreign callback must be reported and also not called.
    EXPECT_EQ(ztvalidate::g_foreign_routine_calls.load(), 0);
    EXPECT_EQ(host->Close(), 1);
}

INSTANTIATE_TEST_SUITE_P(HostMistakes, ContractReports, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "opcode 7" becomes "opcode_7". Row names must still differ after
                             // this replacement.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
