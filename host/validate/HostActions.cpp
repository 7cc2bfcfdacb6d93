/*
 * Turns a string of bytes into a bounded run of host calls on a few module objects and records
 * every wrong answer it sees as a failure. Play takes one byte to choose an action, and the action
 * reads its own arguments from the same Reader, so where each action starts depends on what the
 * ones before it consumed. The objects live in m_slots from one action to the next: a make fills a
 * slot, a close empties it, and the others do nothing on an empty one. Where contract reports are
 * checked, an action compares the count before and after its call.
 */
#include "host/validate/HostActions.h"

#include <cstring>
#include <limits>
#include <string>

#include "host/testhost/Bits.h"
#include "host/validate/ForeignRoutine.h"
#include "host/validate/StderrCapture.h"

namespace ztvalidate {

// Reads the script; past its end every read gives 0.
class HostActions::Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_position >= m_size; }
    uint8_t Byte() { return done() ? 0 : m_data[m_position++]; }
    uint32_t Word() {
        uint32_t word = 0;
        // Lowest byte first: 01 02 00 00 reads as 0x0201, or 513. A script that ends inside a word
        // leaves the upper bytes zero.
        for (int i = 0; i < 4; ++i) word |= static_cast<uint32_t>(Byte()) << (8 * i);
        return word;
    }
    float Float() {
        return FloatOf(Word());
    }
    template <class T, std::size_t N>
    const T& Pick(const T (&items)[N]) {
        // A single byte chooses, so entries past the 256th of a longer table could never be drawn.
        return items[Byte() % N];
    }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

namespace {

// The order fixes what a script byte means: 13 % 8 is 5, a process call. Adding or moving an
// action changes what existing scripts play.
enum Action : uint8_t { kMake, kDescribe, kOpen, kDispatch, kEvent, kProcess, kClose, kSetClock, kActionCount };

const float kValues[] = {0.0f, -0.0f, 1.0f, -1.0f, 10.0f, 7.0f, 0.05f, 1e30f, -1e30f, 1e-40f, -1e-40f,
                         std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 0.000144f, -0.000144f, 1.4287683f, 5.4f};

}  // namespace

HostActions::HostActions(const testhost::PluginLibrary& library, const ModuleInfo& info, ContractReportCount reports)
    : m_library(library), m_info(info), m_reports(reports) {}

HostActions::~HostActions() = default;

void HostActions::Play(const uint8_t* data, std::size_t size, Findings& findings) {
    Reader script(data, size);
    // The sample budget is per play, and so are the objects, since the slots are emptied at the
    // end.
    m_samples = 0;
    for (int action = 0; action < kMaxActions && !script.done(); ++action) {
        const uint8_t kind = script.Byte() % kActionCount;
        // Every action but a process call may break a rule on purpose (an
        // odd pin count, an opcode, an event off the clock).
        std::unique_ptr<Provoking> provoking(kind != kProcess ? new Provoking : nullptr);
        switch (kind) {
        case kMake: Make(script, findings); break;
        case kDescribe:
            if (ModuleRig* rig = Slot(script)) {
                // Taken before the pins are described again, so the comparison holds even if that
                // call renews the list.
                const std::size_t before = rig->host().pins().size();
                if (rig->host().DescribePins().size() != before) findings.Fail("describe: the pin count changed");
            }
            break;
        case kOpen:
            if (ModuleRig* rig = Slot(script)) rig->Open();
            break;
        case kDispatch: Dispatch(script, findings); break;
        case kEvent: Event(script, findings); break;
        case kProcess: Process(script, findings); break;
        case kClose: {
            const int slot = script.Byte() % kSlots;
            if (m_slots[slot] && m_slots[slot]->Close() != 1) findings.Fail("close: MOD_CLOSE does not answer 1");
            // Emptied whatever the answer was, so later actions find nothing here until another
            // make.
            m_slots[slot].reset();
            break;
        }
        case kSetClock:
            if (ModuleRig* rig = Slot(script)) rig->host().SetClock(script.Word());
            break;
        }
    }
    // Objects the script left behind are destroyed here, under a mark of their own because each
    // action's mark ended with it.
    Provoking provoking;
    for (auto& slot : m_slots) slot.reset();
}

// Uses up one script byte even when it returns null. An object that is no longer alive counts as
// an empty slot.
ModuleRig* HostActions::Slot(Reader& script) {
    ModuleRig* rig = m_slots[script.Byte() % kSlots].get();
    return rig && rig->alive() ? rig : nullptr;
}

void HostActions::Make(Reader& script, Findings& findings) {
    const int slot = script.Byte() % kSlots;
    const uint8_t how = script.Byte();
    const intptr_t counts[] = {-1, 0, 1, 3, 4, 5, 64, INT32_MAX, 65537};
    ModuleRig::Options options;
    // One value of how in eight goes without the callback, and bit 3 sets the pin count: 9 gives
    // both, 8 a pin count without a callback.
    options.with_callback = how % 8 != 0;
    options.set_pin_count = (how >> 3) % 2 != 0;
    options.pin_count = script.Pick(counts);
    // The old object goes first, so it never coexists with its successor and a refusal leaves the
    // slot empty.
    m_slots[slot].reset();
    m_slots[slot] = ModuleRig::Create(m_library, m_info, options);
    // Kept beside the slot because Event expects time stamp reports only from objects that have a
    // callback.
    m_with_callback[slot] = options.with_callback;
    if (!m_slots[slot]) return findings.Fail("make: makeModule refused");
    m_slots[slot]->Allocate(64);
}

void HostActions::Dispatch(Reader& script, Findings& findings) {
    ModuleRig* rig = Slot(script);
    if (!rig) return;
    const int32_t opcodes[] = {-1, 0, 2, 3, 4, 5, 6, 6, 6, 7, 8, 9, 10, 11, 12, 13, 100};
    // Bit 0x80 takes the opcode from a whole word, 0x40 does so for the index, and 0x20 passes a
    // null pointer. 0x60 thus means a listed opcode, any index and no record.
    const uint8_t how = script.Byte();
    int32_t opcode = how & 0x80 ? static_cast<int32_t>(script.Word()) : script.Pick(opcodes);
    // Closing is left to the close action, which expects 1 and empties the slot; here a closed
    // object would stay in it.
    if (opcode == MOD_CLOSE) opcode = MOD_OPEN;
    const int32_t pins = static_cast<int32_t>(rig->host().pins().size());
    // The short form gives -1 to 6, around the low pin numbers.
    const int32_t index = how & 0x40 ? static_cast<int32_t>(script.Word()) : static_cast<int32_t>(script.Byte() % 8) - 1;
    // For a block size the word is folded as unsigned, so no negative remainder arises: -1 becomes
    // 16384 and 0 becomes 1.
    int32_t value = static_cast<int32_t>(script.Word());
    // A block size a host could announce: a module may size storage by it.
    if (opcode == MOD_SET_BLOCK_SIZE) value = static_cast<int32_t>(1 + static_cast<uint32_t>(value) % 16384);
    const float opt = script.Float();
    alignas(16) unsigned char scratch[512] = {};
    void* pointer = how & 0x20 ? nullptr : scratch;

    const uint64_t reports = Reports();
    const int32_t answer = rig->Dispatch(opcode, index, value, pointer, opt);
    // With five pins, index 4 answers 1 and index 5 answers 0.
    const int32_t expected = opcode == MOD_GET_PIN_PROPERTIES && pointer && index >= 0 && index < pins ? 1 : 0;
    if (answer != expected)
        findings.Fail("dispatch: opcode " + std::to_string(opcode) + " index " + std::to_string(index) + " answers " +
                      std::to_string(answer) + ", expected " + std::to_string(expected));
    if (!CheckingReports()) return;
    const bool must_report = opcode == 7 || opcode == 10 || (opcode == MOD_GET_PIN_PROPERTIES && !pointer);
    const bool reported = Reports() != reports;
    if (must_report && !reported) findings.Fail("dispatch: opcode " + std::to_string(opcode) + " made no contract report");
    // MOD_OPEN is exempt both ways: a report from it is neither required nor a failure.
    if (!must_report && opcode != MOD_OPEN && reported)
        findings.Fail("dispatch: opcode " + std::to_string(opcode) + " made a contract report");
}

void HostActions::Event(Reader& script, Findings& findings) {
    // Looked up without Slot because the slot number is needed again for m_with_callback.
    const int slot = script.Byte() % kSlots;
    ModuleRig* rig = m_slots[slot] && m_slots[slot]->alive() ? m_slots[slot].get() : nullptr;
    if (!rig) return;
    const int32_t types[] = {EV_PIN_STATUS, EV_PIN_STATUS, 1, EV_DATA, EV_CALLBACK, 22, -1};
    const uintptr_t pointers[] = {0, 1, 2, 3, 4, 5, 64, UINTPTR_MAX, ForeignRoutineAddress()};
    const uint8_t how = script.Byte();
    ModuleEvent event{};
    const uint32_t clock = rig->host().clock();
    const uint32_t offsets[] = {0, 0, 0, 1, UINT32_MAX, 0x80000000u};
    // Unsigned addition wraps, so UINT32_MAX means one tick early: 1000 becomes 999. Half the
    // offsets are on time.
    event.time_stamp = clock + script.Pick(offsets);
    event.event_type = how & 0x80 ? static_cast<int32_t>(script.Word()) : script.Pick(types);
    event.int_value = static_cast<int32_t>(script.Word());
    event.extra_value = static_cast<int32_t>(script.Word());
    event.pointer_value = how & 0x40 ? script.Byte() : script.Pick(pointers);
    const int foreign = g_foreign_routine_calls.load();
    const uint64_t reports = Reports();
    rig->host().Deliver(event);
    if (g_foreign_routine_calls.load() != foreign) findings.Fail("event: the module called a routine it never handed out");
    if (!CheckingReports() || !m_with_callback[slot]) return;
    // Without a callback the module's clock is 0; with one it is the host's.
    const bool late_or_early = event.time_stamp != clock;
    const bool reported = Reports() != reports;
    if (late_or_early && !reported) findings.Fail("event: a time stamp off the clock made no contract report");
    // Pin status and callback events may be reported even when on time, so silence is demanded
    // only of the other types.
    const bool harmless_type = event.event_type != EV_PIN_STATUS && event.event_type != EV_CALLBACK;
    if (!late_or_early && harmless_type && reported) findings.Fail("event: an on-time event of type " +
                                                                   std::to_string(event.event_type) + " made a contract report");
    if (event.event_type == EV_PIN_STATUS && !rig->opened() && !reported)
        findings.Fail("event: a pin status before Open made no contract report");
}

void HostActions::Process(Reader& script, Findings& findings) {
    ModuleRig* rig = Slot(script);
    if (!rig) return;
    const int32_t counts[] = {-3, -1, 0, 1, 2, 3, 17, 64, 511, 1024, 2027, 4096};
    const uint8_t how = script.Byte();
    const int32_t start = script.Byte() % 64;
    int32_t count = how & 0x80 ? static_cast<int32_t>(script.Word() % 4097) : script.Pick(counts);
    // A run that would exceed the budget becomes an empty one instead of being dropped, so the
    // call and its remaining script bytes still happen. Negative counts cost nothing.
    if (m_samples + (count > 0 ? count : 0) > kMaxSamples) count = 0;
    m_samples += count > 0 ? count : 0;
    // Zero to three spare frames follow the run; with none, it ends right at the buffer's end.
    rig->Allocate(start + (count > 0 ? count : 0) + script.Byte() % 4);

    // Wiring: separate buffers, an output on one input's buffer, or all on one.
    const uint8_t wiring = script.Byte() % 4;
    // Both lists must be non-empty: the input is chosen modulo their number, and zero would divide
    // by zero.
    if (wiring && !m_info.inputs.empty() && !m_info.outputs.empty()) {
        const int input = m_info.inputs[script.Byte() % m_info.inputs.size()];
        if (wiring == 3)
            for (int pin : m_info.inputs) rig->Wire(pin, input);
        for (int pin : m_info.outputs) rig->Wire(pin, input);
    }
    for (int pin : m_info.inputs) {
        GuardedBuffer* buffer = rig->BufferOf(pin);
        const uint8_t values = script.Byte();
        if (values % 4 == 0) continue;  // the pin's default
        float chosen[8];
        for (float& value : chosen) {
            // Remainder 1 picks from the table of edge values; 2 and 3 take raw bit patterns from
            // the script.
            value = values % 4 == 1 ? script.Pick(kValues) : script.Float();
            // A NaN input's payload reaches the output unchanged, and the
            // marker's would read as a sample never written: another payload.
            if (BitsOf(value) == kMarkerBits) value = FloatOf(kMarkerBits ^ 1u);
        }
        // Stepping by 7 modulo 8 visits all eight values in turn: values 1 gives 1, 0, 7, 6. The
        // frames before start are filled too.
        for (int i = 0; i < buffer->frames(); ++i) buffer->data()[i] = chosen[(i * 7 + values) % 8];
    }
    // A host announces a larger block before it asks for one.
    if (count > rig->block_size()) rig->AnnounceBlockSize(count);
    // Read after the announcement, so only reports made by the process call itself count against
    // it.
    const uint64_t reports = Reports();
    rig->Process(start, count, findings, "process [" + std::to_string(start) + ", +" + std::to_string(count) + ")");
    if (CheckingReports() && Reports() != reports) findings.Fail("process: a contract report inside process");
}

}  // namespace ztvalidate
