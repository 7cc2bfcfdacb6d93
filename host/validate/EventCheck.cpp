// Events of every type, with time stamps early, late and on time, naming pins
// in and out of range, before Open and after it with several pin counts and
// without a host callback. The module must not crash and must not call a
// routine it never handed out. A module may act on the events a trigger
// input brings (after Open: EV_PIN_STATUS naming a pin the host bound, any
// status, and EV_DATA): its output may then change, but must stay finite.
// Every other event must leave the output as it was: each setting is played
// three times on fresh objects and threads with the same inputs, without
// events, with only the events to ignore, and with all of them. (Whether the
// contract reports come where they should is seen only by a caller that
// links the library in; a loaded library is checked for its behaviour.)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/testhost/FreshThread.h"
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
constexpr int kFrames = 128;

std::vector<uintptr_t> PointerValues() {
    return {0, 1, 2, 3, 4, 5, 63, 64, 65, 65536, 0x7FFFFFFFu, 0x80000000u, UINTPTR_MAX, UINTPTR_MAX - 1,
            ForeignRoutineAddress()};
}

// The pins the host binds in a phase: as many as it counts, at most the
// described ones; without a callback the module cannot ask, so any described
// pin may be taken for bound.
uintptr_t BoundPins(const Phase& phase, const ModuleInfo& info) {
    if (!phase.open) return 0;
    const uintptr_t described = info.pins.size();
    if (!phase.options.with_callback || !phase.options.set_pin_count) return described;
    const uintptr_t counted = phase.options.pin_count > 0 ? static_cast<uintptr_t>(phase.options.pin_count) : 0;
    return counted < described ? counted : described;
}

// What a trigger input brings, which a module may act on once open: data,
// whatever pins are bound, and a status naming a bound pin.
bool MayActOn(const ModuleEvent& event, bool open, uintptr_t bound) {
    if (event.event_type == EV_DATA) return open;
    return event.event_type == EV_PIN_STATUS && event.pointer_value < bound;
}

std::string Describe(const ModuleEvent& event, uintptr_t bound) {
    char text[160];
    if (event.event_type == EV_PIN_STATUS)
        std::snprintf(text, sizeof text, "EV_PIN_STATUS naming pin %llu, which is %s (status %ld)",
                      static_cast<unsigned long long>(event.pointer_value),
                      event.pointer_value < bound ? "bound" : "not bound", static_cast<long>(event.int_value));
    else if (event.event_type == EV_CALLBACK)
        std::snprintf(text, sizeof text, "EV_CALLBACK with a routine the module never handed out");
    else
        std::snprintf(text, sizeof text, "event type %ld, which no module handles", static_cast<long>(event.event_type));
    return text;
}

enum class Deliver { None, Ignored, All };

// One block's outputs, and what was delivered since the block before.
struct Block {
    std::vector<std::vector<float>> outputs;
    long ignored = 0;           // events to ignore delivered since the block before
    std::string first_ignored;  // the first of them
    long acted = 0;             // events that may be acted on, delivered since the block before
    long events = 0;            // events generated before this block in the phase
};

// The phase on a fresh object and thread; the same seed gives the same inputs
// and events whatever is delivered. Contract failures go to findings.
std::vector<Block> Play(CheckContext& context, const Phase& phase, uint64_t seed, Deliver deliver,
                        Findings& findings, long& delivered) {
    std::vector<Block> blocks;
    OnFreshThread([&] {
        SeededRandom random(seed);
        const std::vector<uintptr_t> pointers = PointerValues();
        const uintptr_t bound = BoundPins(phase, context.info);
        auto rig = ModuleRig::Create(context.library, context.info, phase.options);
        if (!rig) return findings.Fail(std::string(phase.name) + ": makeModule refused");
        rig->Allocate(kFrames);
        if (phase.open) {
            Provoking provoking;  // odd pin counts, no callback
            rig->Open();
        }
        const uint32_t clock = 1000;
        rig->host().SetClock(clock);
        long generated = 0;
        Block pending;
        auto block = [&] {
            rig->FillNormalInputs(random);
            rig->Process(0, kFrames, findings,
                         std::string(phase.name) + ", block after " + std::to_string(generated) + " events");
            pending.outputs = rig->LastOutputs();
            pending.events = generated;
            blocks.push_back(pending);
            pending = Block();
        };
        auto offer = [&](const ModuleEvent& event) {
            ++generated;
            const bool may = MayActOn(event, phase.open, bound);
            if (deliver == Deliver::None || (deliver == Deliver::Ignored && may)) return;
            if (may) {
                ++pending.acted;
            } else if (!pending.ignored++) {
                pending.first_ignored = Describe(event, bound);
            }
            ++delivered;
            Provoking provoking;
            rig->host().Deliver(event);
        };
        const uint32_t stamps[] = {clock, clock - 1, clock + 1, 0, UINT32_MAX};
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
                    offer(event);
                    if (generated % 100 == 0) block();
                }
        for (int i = 0; i < 300; ++i) {
            ModuleEvent event{};
            event.time_stamp = random.Chance(50) ? clock : random.Next32();
            event.event_type = random.Chance(70) ? random.Pick(kTypes) : static_cast<int32_t>(random.Next32());
            event.int_value = static_cast<int32_t>(random.Next32());
            event.extra_value = static_cast<int32_t>(random.Next32());
            event.pointer_value = pointers[random.Next() % pointers.size()];
            offer(event);
        }
        block();
        int32_t closed;
        {
            Provoking provoking;
            closed = rig->Close();
        }
        if (closed != 1) findings.Fail(std::string(phase.name) + ": MOD_CLOSE answers " + std::to_string(closed));
    });
    return blocks;
}

// The same text on every platform, NaN and infinities included.
std::string Value(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+inf" : "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// The first sample of got that differs from want: "Out[3] of the block
// after 200 events = 0.5, 0.25 without the events"; "" when none does.
std::string FirstDifference(const ModuleInfo& info, const Block& want, const Block& got) {
    for (std::size_t o = 0; o < want.outputs.size() && o < got.outputs.size(); ++o)
        for (std::size_t i = 0; i < want.outputs[o].size() && i < got.outputs[o].size(); ++i)
            if (!SameSample(want.outputs[o][i], got.outputs[o][i]))
                return info.PinName(info.outputs[o]) + "[" + std::to_string(i) + "] of the block after " +
                       std::to_string(got.events) + " events = " + Value(got.outputs[o][i]) + ", " +
                       Value(want.outputs[o][i]) + " without the events";
    return std::string();
}

// The first sample non-finite in got and finite in want; "" when none.
std::string FirstNonFinite(const ModuleInfo& info, const Block& want, const Block& got) {
    for (std::size_t o = 0; o < want.outputs.size() && o < got.outputs.size(); ++o)
        for (std::size_t i = 0; i < want.outputs[o].size() && i < got.outputs[o].size(); ++i)
            if (!std::isfinite(got.outputs[o][i]) && std::isfinite(want.outputs[o][i]))
                return info.PinName(info.outputs[o]) + "[" + std::to_string(i) + "] of the block after " +
                       std::to_string(got.events) + " events = " + Value(got.outputs[o][i]);
    return std::string();
}

}  // namespace

void CheckEvents(CheckContext& context) {
    Findings& findings = context.findings;
    const int foreign_before = g_foreign_routine_calls.load();
    long delivered = 0, unused = 0;
    bool acted_on = false;
    for (const Phase& phase : kPhases) {
        const uint64_t seed = context.random.Next();
        Findings again;  // the contract is reported from the full play alone
        const std::vector<Block> quiet = Play(context, phase, seed, Deliver::None, again, unused);
        const std::vector<Block> ignored = Play(context, phase, seed, Deliver::Ignored, again, unused);
        const std::vector<Block> all = Play(context, phase, seed, Deliver::All, findings, delivered);
        if (quiet.size() != ignored.size() || quiet.size() != all.size()) continue;  // a refusal, reported
        // Since the start of the phase, what came before the block that changed.
        long ignored_so_far = 0;
        std::string first_ignored;
        for (std::size_t b = 0; b < quiet.size(); ++b) {
            if (ignored[b].ignored && first_ignored.empty()) first_ignored = ignored[b].first_ignored;
            ignored_so_far += ignored[b].ignored;
            const std::string changed = FirstDifference(context.info, quiet[b], ignored[b]);
            if (!changed.empty()) {
                findings.Fail(std::string(phase.name) + ": output changed by events a module must ignore: " + changed +
                              "; " + std::to_string(ignored_so_far) + " such events came before it, the first: " +
                              first_ignored);
                break;
            }
        }
        for (std::size_t b = 0; b < quiet.size(); ++b) {
            if (all[b].acted) acted_on = acted_on || !FirstDifference(context.info, quiet[b], all[b]).empty();
            const std::string non_finite = FirstNonFinite(context.info, quiet[b], all[b]);
            if (!non_finite.empty()) {
                findings.Fail(std::string(phase.name) + ": " + non_finite +
                              " after pin-status and data events, finite without the events");
                break;
            }
        }
    }
    if (g_foreign_routine_calls.load() != foreign_before)
        findings.Fail("an EV_CALLBACK event made the module call a routine it never handed out");
    findings.Note(std::to_string(delivered) + " events in " + std::to_string(sizeof kPhases / sizeof *kPhases) +
                  " settings; no crash, no foreign routine called, output unchanged by the events to ignore" +
                  (acted_on ? ", finite after the pin-status and data events it acted on" : ""));
}

}  // namespace ztvalidate
