// Dispatcher abuse: every opcode from -1 to 100 and random ones, with random
// index, value and opt and harmless pointers (MOD_SET_BLOCK_SIZE with sizes
// from 1 to 16384 only, which a module may size storage by), each answered as the opcode
// table says; pin queries past the last pin, at -1 and with no record. The
// object must stay usable afterwards: same descriptions, correct output, and
// MOD_CLOSE answers 1.
#include <cmath>
#include <cstring>
#include <limits>

#include "host/validate/Checks.h"
#include "host/validate/ModuleRig.h"
#include "host/validate/StderrCapture.h"

namespace ztvalidate {
namespace {

// Byte laid over a record before a query: a field that still holds 0xA5 bytes afterwards was most
// likely not written, and a field that changed was.
constexpr unsigned char kPattern = 0xA5;

// What the opcode table says the dispatcher answers (MOD_CLOSE aside).
int32_t ExpectedAnswer(int32_t opcode, int32_t index, const void* pointer, int32_t pins) {
    // Only a pin query with a record and an index in [0, pins) earns a 1: with 5 pins, index 4
    // gives 1, while 5 and -1 give 0. A null pointer gives 0 whatever the index.
    if (opcode == MOD_GET_PIN_PROPERTIES) return pointer && index >= 0 && index < pins ? 1 : 0;
    return 0;
}

// Sends one opcode and compares the answer with ExpectedAnswer. MOD_CLOSE must not come through
// here, as its proper answer is 1 and the table above would say 0.
void Expect(Findings& findings, ModuleRig& rig, int32_t opcode, int32_t index, int32_t value, void* pointer,
            float opt) {
    // The count comes from the module info and not from the pins the host described, so the
    // expectation does not rest on the answers under test.
    const int32_t pins = static_cast<int32_t>(rig.info().pins.size());
    const int32_t answer = rig.Dispatch(opcode, index, value, pointer, opt);
    const int32_t expected = ExpectedAnswer(opcode, index, pointer, pins);
    if (answer != expected)
        findings.Fail("opcode " + std::to_string(opcode) + " (index " + std::to_string(index) + ", value " +
                      std::to_string(value) + (pointer ? "" : ", null pointer") + ") answers " + std::to_string(answer) +
                      ", expected " + std::to_string(expected));
}

// About half the draws are edge values (both zeros, NaN, infinity, a huge number), which a plain
// random float would seldom hit; the rest come from AnyFloat.
float RandomOpt(SeededRandom& random) {
    const float opts[] = {0.0f, 1.0f, -1.0f, 44100.0f, 1e30f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()};
    return random.Chance(50) ? random.Pick(opts) : random.AnyFloat();
}

// Mixes small numbers that can pass as pin indices with the two ends of the range, where index
// arithmetic would overflow, and with arbitrary 32-bit values.
int32_t RandomInt(SeededRandom& random) {
    const int32_t ints[] = {0, 1, 2, 3, 4, 5, -1, 64, 1024, INT32_MAX, INT32_MIN};
    return random.Chance(50) ? random.Pick(ints) : static_cast<int32_t>(random.Next32());
}

// The value address counts too, so this compares two descriptions of one object; a second object
// would keep its values elsewhere.
bool SameDescription(const testhost::PinInfo& a, const testhost::PinInfo& b) {
    return a.name == b.name && a.direction == b.direction && a.datatype == b.datatype &&
           a.value_address == b.value_address && a.default_text == b.default_text && a.extra_text == b.extra_text;
}

}  // namespace

void CheckDispatcher(CheckContext& context) {
    const ModuleInfo& info = context.info;
    Findings& findings = context.findings;
    SeededRandom& random = context.random;
    auto rig = ModuleRig::Create(context.library, info);
    if (!rig) return findings.Fail("makeModule refused");
    rig->Allocate(256);
    rig->Open();
    const std::vector<testhost::PinInfo> described = rig->host().pins();

    // A scratch area larger than any record an opcode may fill.
    alignas(16) unsigned char scratch[512];
    int sent = 0;
    auto send = [&](int32_t opcode) {
        std::memset(scratch, 0, sizeof scratch);
        const int32_t index = opcode == MOD_GET_PIN_PROPERTIES && random.Chance(50)
                                  ? static_cast<int32_t>(random.Between(-1, static_cast<int64_t>(described.size())))
                                  : RandomInt(random);
        // A block size is one a host could use: a module may size storage by it.
        const int32_t value = opcode == MOD_SET_BLOCK_SIZE ? static_cast<int32_t>(random.Between(1, 16384))
                                                           : RandomInt(random);
        Provoking provoking;  // against the rules on purpose
        Expect(findings, *rig, opcode, index, value, random.Chance(90) ? scratch : nullptr, RandomOpt(random));
        ++sent;
    };
    for (int32_t opcode = -1; opcode <= 100; ++opcode)
        if (opcode != MOD_CLOSE)
            for (int repeat = 0; repeat < 4; ++repeat) send(opcode);
    for (int i = 0; i < 500; ++i) {
        const int32_t opcode = static_cast<int32_t>(random.Next32());
        if (opcode != MOD_CLOSE) send(opcode);
    }

    // Pin queries on a record the host filled with a pattern first.
    const int32_t pins = static_cast<int32_t>(described.size());
    const int32_t beyond[] = {pins, pins + 1, 1000, INT32_MAX, -1, -2, INT32_MIN};
    for (int32_t index : beyond) {
        PinProperties record;
        std::memset(&record, kPattern, sizeof record);
        const PinProperties untouched = record;
        Provoking provoking;
        const int32_t answer = rig->Dispatch(MOD_GET_PIN_PROPERTIES, index, 0, &record, 0.0f);
        if (answer != 0) findings.Fail("MOD_GET_PIN_PROPERTIES(" + std::to_string(index) + ") answers " + std::to_string(answer));
        if (std::memcmp(&record, &untouched, sizeof record) != 0)
            findings.Fail("MOD_GET_PIN_PROPERTIES(" + std::to_string(index) + ") wrote into the host's record");
    }
    for (int32_t index : {0, -1, pins}) {
        Provoking provoking;
        Expect(findings, *rig, MOD_GET_PIN_PROPERTIES, index, 0, nullptr, 0.0f);
    }
    for (int32_t index = 0; index < pins; ++index) {
        PinProperties record;
        std::memset(&record, kPattern, sizeof record);
        if (rig->Dispatch(MOD_GET_PIN_PROPERTIES, index, 0, &record, 0.0f) != 1) {
            findings.Fail("MOD_GET_PIN_PROPERTIES(" + std::to_string(index) + ") on a filled record does not answer 1");
            continue;
        }
        const testhost::PinInfo& pin = described[static_cast<std::size_t>(index)];
        std::string differs;
        auto differ = [&](bool differ_here, const char* field) {
            if (differ_here) differs += std::string(differs.empty() ? "" : ", ") + field;
        };
        differ(record.value_address != pin.value_address, "value_address");
        differ(record.direction != pin.direction, "direction");
        differ(record.datatype != pin.datatype, "datatype");
        differ(!record.name || pin.name != record.name, "name");
        if (!differs.empty())
            findings.Fail("pin " + std::to_string(index) + ": described differently on a filled record (" + differs +
                          ": not written by GetPinProperties?)");
        // A framework module writes neither flags nor reserved, nor the texts a pin lacks.
        if (info.framework()) {
            int32_t pattern;
            std::memset(&pattern, kPattern, sizeof pattern);
            const char* pattern_text;
            std::memset(&pattern_text, kPattern, sizeof pattern_text);
            const bool texts_kept = (pin.has_default || record.default_text == pattern_text) &&
                                    (pin.has_extra || record.extra_text == pattern_text);
            if (record.flags != pattern || record.reserved != pattern || !texts_kept)
                findings.Fail("pin " + std::to_string(index) + ": a field the framework does not write lost the host's pattern");
        }
    }

    // Still the same object: descriptions, output, close.
    const std::vector<testhost::PinInfo>& again = rig->host().DescribePins();
    bool same = again.size() == described.size();
    for (std::size_t i = 0; same && i < again.size(); ++i) same = SameDescription(again[i], described[i]);
    if (!same) findings.Fail("pin descriptions changed after the opcodes");
    rig->Allocate(256);
    rig->AnnounceBlockSize(256);
    for (int block = 0; block < 4; ++block) {
        rig->FillNormalInputs(random);
        rig->Process(0, 256, findings, "block " + std::to_string(block) + " after the opcodes");
    }
    const int32_t closed = rig->Close();
    if (closed != 1) findings.Fail("MOD_CLOSE answers " + std::to_string(closed) + " after the opcodes");
    findings.Note(std::to_string(sent) + " opcodes answered as the table says; " + std::to_string(sizeof beyond / sizeof *beyond) +
                  " out-of-range pin queries left the record alone; the object stayed usable");
}

}  // namespace ztvalidate
