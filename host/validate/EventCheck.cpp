// Events of every type, with time stamps early, late and on time, naming pins
// in and out of range, before Open and after it with several pin counts and
// without a host callback. The module must not crash, must not call a
// routine it never handed out, and its output must not change. (Whether the
// contract reports come where they should is seen only by a caller that
// links the library in; a loaded library is checked for its behaviour.)
#include <cstdint>

#include "host/validate/Checks.h"
#include "host/validate/ForeignRoutine.h"
#include "host/validate/ModuleRig.h"
#include "host/validate/StderrCapture.h"

namespace ztvalidate {
namespace {

struct Phase {
    const char* name;
    bool open;
    ModuleRig::Options options;  // the host callback and the pin count
};

const Phase kPhases[] = {
    {"before Open", false, {true, false, 0}},
    {"after Open", true, {true, false, 0}},
    {"after Open with 64 pins", true, {true, true, 64}},
    {"after Open with 0 pins", true, {true, true, 0}},
    {"after Open with 1 pin", true, {true, true, 1}},
    {"after Open without host callback", true, {false, false, 0}},
};

const int32_t kTypes[] = {EV_PIN_STATUS, 1, EV_DATA, 3, 20, EV_CALLBACK, 22, -1, 100, INT32_MAX, INT32_MIN};
const int32_t kStatuses[] = {0, 1, 2, 3, -1, INT32_MAX, INT32_MIN};

std::vector<uintptr_t> PointerValues() {
    return {0, 1, 2, 3, 4, 5, 63, 64, 65, 65536, 0x7FFFFFFFu, 0x80000000u, UINTPTR_MAX, UINTPTR_MAX - 1,
            ForeignRoutineAddress()};
}

}  // namespace

void CheckEvents(CheckContext& context) {
    Findings& findings = context.findings;
    SeededRandom& random = context.random;
    const std::vector<uintptr_t> pointers = PointerValues();
    const int foreign_before = g_foreign_routine_calls.load();
    long delivered = 0;
    for (const Phase& phase : kPhases) {
        auto rig = ModuleRig::Create(context.library, context.info, phase.options);
        if (!rig) return findings.Fail(std::string(phase.name) + ": makeModule refused");
        rig->Allocate(128);
        if (phase.open) {
            Provoking provoking;  // odd pin counts, no callback
            rig->Open();
        }
        const uint32_t clock = 1000;
        rig->host().SetClock(clock);
        const uint32_t stamps[] = {clock, clock - 1, clock + 1, 0, UINT32_MAX};
        long in_phase = 0;
        auto block = [&] {
            rig->FillNormalInputs(random);
            rig->Process(0, 128, findings, std::string(phase.name) + ", block after " + std::to_string(in_phase) + " events");
        };
        for (int32_t type : kTypes)
            for (uintptr_t pointer : pointers)
                for (uint32_t stamp : stamps) {
                    ModuleEvent event{};
                    event.time_stamp = stamp;
                    event.event_type = type;
                    event.int_value = random.Pick(kStatuses);
                    event.extra_value = static_cast<int32_t>(random.Next32());
                    event.pointer_value = pointer;
                    event.reserved = static_cast<int32_t>(random.Next32());
                    Provoking provoking;
                    rig->host().Deliver(event);
                    if (++in_phase % 100 == 0) block();
                }
        for (int i = 0; i < 300; ++i) {
            ModuleEvent event{};
            event.time_stamp = random.Chance(50) ? clock : random.Next32();
            event.event_type = random.Chance(70) ? random.Pick(kTypes) : static_cast<int32_t>(random.Next32());
            event.int_value = static_cast<int32_t>(random.Next32());
            event.extra_value = static_cast<int32_t>(random.Next32());
            event.pointer_value = pointers[random.Next() % pointers.size()];
            Provoking provoking;
            rig->host().Deliver(event);
            ++in_phase;
        }
        block();
        delivered += in_phase;
        int32_t closed;
        {
            Provoking provoking;
            closed = rig->Close();
        }
        if (closed != 1) findings.Fail(std::string(phase.name) + ": MOD_CLOSE answers " + std::to_string(closed));
    }
    if (g_foreign_routine_calls.load() != foreign_before)
        findings.Fail("an EV_CALLBACK event made the module call a routine it never handed out");
    findings.Note(std::to_string(delivered) + " events in " + std::to_string(sizeof kPhases / sizeof *kPhases) +
                  " settings; no crash, no foreign routine called, output unchanged");
}

}  // namespace ztvalidate
