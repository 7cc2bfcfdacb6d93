// Values no patch should send, on each input in turn and on all at once,
// followed by normal blocks: the module must go on, give exactly what its
// arithmetic gives (checked against the model where the registry has one), and recover:
// where normal input gives finite output, it does so again on the normal
// blocks after a hostile one.
#include <cfloat>
#include <cmath>
#include <limits>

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

// Non-finite samples in the outputs of the last call, a block from 0.
int NonFiniteOutputs(ModuleRig& rig) {
    int count = 0;
    for (int pin : rig.info().outputs)
        if (GuardedBuffer* buffer = rig.BufferOf(pin))
            for (int i = 0; i < kBlock; ++i) count += std::isfinite(buffer->data()[i]) ? 0 : 1;
    return count;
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
            // A normal block first: what normal input gives before anything hostile.
            rig->FillNormalInputs(context.random);
            rig->Process(0, kBlock, findings, "normal block before any hostile value on " + info.PinName(pin));
            const bool finite_normally = NonFiniteOutputs(*rig) == 0;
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
                for (int normal = 0; normal < 2; ++normal) {
                    rig->FillNormalInputs(context.random);
                    const std::string block = "normal block " + std::to_string(normal + 1) + " after " + where;
                    rig->Process(0, kBlock, findings, block);
                    const int latched = finite_normally ? NonFiniteOutputs(*rig) : 0;
                    if (latched)
                        findings.Fail(block + ": " + std::to_string(latched) +
                                      " non-finite output samples from finite input (the hostile value latched "
                                      "in the module's state)");
                }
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
