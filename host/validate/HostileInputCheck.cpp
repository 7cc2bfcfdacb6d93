// Values no patch should send, on each input in turn and on all at once,
// followed by normal blocks: the module must go on, give exactly what its
// arithmetic gives (checked against the model where the registry has one),
// and give finite output for finite normal input, before any hostile value
// and after each. A non-finite output is named by pin and sample, and its
// cause found by playing the normal blocks again on a fresh object without
// the hostile ones: a hostile value that latched in the state, or the normal
// input itself (its values at that sample and in the blocks before named).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "host/testhost/FreshThread.h"
#include "host/validate/Checks.h"
#include "host/validate/GuardedBuffer.h"
#include "host/validate/ModuleRig.h"

namespace ztvalidate {
namespace {

struct Hostile {
    const char* name;
    float value;
};

const Hostile kHostile[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN()},
    {"-NaN", -std::numeric_limits<float>::quiet_NaN()},
    {"signalling NaN", FloatOf(0x7F800001u)},
    {"+inf", std::numeric_limits<float>::infinity()},
    {"-inf", -std::numeric_limits<float>::infinity()},
    {"+1e30", 1e30f},
    {"-1e30", -1e30f},
    {"FLT_MAX", FLT_MAX},
    {"-FLT_MAX", -FLT_MAX},
    {"smallest subnormal", FloatOf(1u)},
    {"largest subnormal", FloatOf(0x007FFFFFu)},
    {"negative subnormal", FloatOf(0x80000010u)},
    {"-0", -0.0f},
    {"+0", 0.0f},
    {"DC 1", 1.0f},
    {"DC -1", -1.0f},
};

constexpr int kBlock = 64;

std::string ValueText(float value) {
    // In words where C runtimes differ ("nan", "-nan", "1.#QNAN").
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+inf" : "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
    return text;
}

// The inputs of one normal block, per described pin (empty for non-inputs).
using Block = std::vector<std::vector<float>>;

Block InputsOf(ModuleRig& rig) {
    Block block(rig.info().pins.size());
    for (int pin : rig.info().inputs)
        if (GuardedBuffer* buffer = rig.BufferOf(pin))
            block[static_cast<std::size_t>(pin)].assign(buffer->data(), buffer->data() + kBlock);
    return block;
}

// The first non-finite output sample of the last call, a block from 0.
struct NonFinite {
    int count = 0;
    int pin = -1, sample = -1;
    float value = 0.0f;
};

NonFinite FindNonFinite(ModuleRig& rig) {
    NonFinite found;
    for (int pin : rig.info().outputs)
        if (GuardedBuffer* buffer = rig.BufferOf(pin))
            for (int i = 0; i < kBlock; ++i) {
                if (std::isfinite(buffer->data()[i])) continue;
                if (!found.count++) found = {1, pin, i, buffer->data()[i]};
            }
    return found;
}

// The normal blocks alone, in order, on a fresh object on a fresh thread:
// the index of the first block with a non-finite output and where, or -1.
int Replay(CheckContext& context, const std::vector<Block>& blocks, NonFinite& found) {
    int first = -1;
    Findings ignored;
    OnFreshThread([&] {
        auto rig = ModuleRig::Create(context.library, context.info);
        if (!rig) return;
        rig->Allocate(kBlock);
        rig->Open();
        for (std::size_t b = 0; b < blocks.size() && first < 0; ++b) {
            for (int pin : context.info.inputs) {
                const std::vector<float>& samples = blocks[b][static_cast<std::size_t>(pin)];
                std::copy(samples.begin(), samples.end(), rig->BufferOf(pin)->data());
            }
            rig->Process(0, kBlock, ignored, "replay");
            found = FindNonFinite(*rig);
            if (found.count) first = static_cast<int>(b);
        }
    });
    return first;
}

// Why the normal block last of history gave non-finite output (found):
// replayed without the hostile blocks, the normal input alone either gives
// it too (then the sample, its inputs and those of the blocks before it are
// named) or does not (the hostile value stayed in the state).
std::string Blame(CheckContext& context, const std::vector<Block>& history, const NonFinite& found,
                  const std::string& block) {
    const ModuleInfo& info = context.info;
    std::string text = block + ": " + info.PinName(found.pin) + "[" + std::to_string(found.sample) + "] = " +
                       ValueText(found.value) + " (" + std::to_string(found.count) +
                       " non-finite output samples) from finite input";
    NonFinite again;
    const int first = Replay(context, history, again);
    if (first < 0)
        return text + "; a fresh object given the same normal blocks without the hostile ones stays finite: the "
                      "hostile value latched in the module's state";
    text = "normal input alone gives " + info.PinName(again.pin) + "[" + std::to_string(again.sample) + "] = " +
           ValueText(again.value) + " in its normal block " + std::to_string(first) +
           " (a fresh object given only the normal blocks, found in " + block + "); at that sample";
    const Block& at = history[static_cast<std::size_t>(first)];
    for (int pin : info.inputs)
        text += " " + info.PinName(pin) + " = " + ValueText(at[static_cast<std::size_t>(pin)][static_cast<std::size_t>(again.sample)]) +
                (pin == info.inputs.back() ? ";" : ",");
    text += first == 0 ? " that block held" : " the " + std::to_string(first + 1) + " blocks up to it held";
    for (int pin : info.inputs) {
        float low = std::numeric_limits<float>::infinity(), high = -low;
        for (int b = 0; b <= first; ++b)
            for (int i = 0; i < (b == first ? again.sample + 1 : kBlock); ++i) {
                const float value = history[static_cast<std::size_t>(b)][static_cast<std::size_t>(pin)][static_cast<std::size_t>(i)];
                low = std::min(low, value);
                high = std::max(high, value);
            }
        text += " " + info.PinName(pin) + " " + ValueText(low) + " to " + ValueText(high) +
                (pin == info.inputs.back() ? "" : ",");
    }
    return text;
}

}  // namespace

void CheckHostileInputs(CheckContext& context) {
    const ModuleInfo& info = context.info;
    Findings& findings = context.findings;
    OutputStats stats;
    int blocks = 0;
    for (int pin : info.inputs) {
        // A fresh thread per pin, so each pin's runs start from a known draw.
        OnFreshThread([&] {
            auto rig = ModuleRig::Create(context.library, info);
            if (!rig) return findings.Fail("makeModule refused");
            rig->Allocate(kBlock);
            rig->Open();
            // The normal blocks this object was given, for a replay without the hostile ones.
            std::vector<Block> history;
            bool blamed = false;
            auto normal = [&](const std::string& block) {
                rig->FillNormalInputs(context.random);
                history.push_back(InputsOf(*rig));
                rig->Process(0, kBlock, findings, block);
                const NonFinite found = FindNonFinite(*rig);
                if (!found.count) return;
                if (blamed)
                    return findings.Fail(block + ": " + std::to_string(found.count) +
                                         " non-finite output samples from finite input");
                blamed = true;
                findings.Fail(Blame(context, history, found, block));
            };
            // A normal block first: what normal input gives before anything hostile.
            normal("normal block 0 before any hostile value on " + info.PinName(pin));
            for (const Hostile& hostile : kHostile) {
                const std::string where = info.PinName(pin) + " = " + hostile.name;
                // The value throughout, the others at their defaults.
                rig->Allocate(kBlock);
                rig->FillInput(pin, hostile.value);
                rig->Process(0, kBlock, findings, where);
                // The value on every other sample of normal input.
                rig->FillNormalInputs(context.random);
                for (int i = 0; i < kBlock; i += 2) rig->BufferOf(pin)->data()[i] = hostile.value;
                rig->Process(0, kBlock, findings, where + " on every other sample");
                // Then normal blocks.
                for (int n = 0; n < 2; ++n) normal("normal block " + std::to_string(n + 1) + " after " + where);
                blocks += 4;
            }
            const OutputStats& seen = rig->stats();
            stats.samples += seen.samples;
            stats.nans += seen.nans;
            stats.infinities += seen.infinities;
            stats.subnormals += seen.subnormals;
        });
    }
    // Hostile values on every input at once, sample by sample.
    OnFreshThread([&] {
        auto rig = ModuleRig::Create(context.library, info);
        if (!rig) return findings.Fail("makeModule refused");
        rig->Allocate(kBlock);
        rig->Open();
        for (int block = 0; block < 32; ++block) {
            for (int pin : info.inputs)
                for (int i = 0; i < kBlock; ++i)
                    rig->BufferOf(pin)->data()[i] = context.random.Chance(50) ? context.random.Pick(kHostile).value
                                                                               : context.random.AnyFloat();
            rig->Process(0, kBlock, findings, "hostile values on every input, block " + std::to_string(block));
            ++blocks;
        }
    });
    findings.Note(std::to_string(sizeof kHostile / sizeof *kHostile) + " values on " + std::to_string(info.inputs.size()) +
                  " inputs, " + std::to_string(blocks) + " blocks" + (info.model() ? " equal to the model" : "") +
                  "; per-input runs gave " + stats.Describe());
}

}  // namespace ztvalidate
