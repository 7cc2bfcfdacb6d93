// Signal, then silence: 16 blocks of normal input, then 32 with every input at
// its default (what a host feeds an input that nothing drives). A filter or
// an envelope that decays into the subnormal range there, and stays, makes
// every later sample cost many times the normal time on x86, the 32-bit
// target's above all, while the output is silent anyway. Subnormal output
// in the last 16 blocks, once the module has had time to settle, warns.
#include <cmath>
#include <cstdio>

#include "host/validate/Checks.h"
#include "host/validate/ModuleRig.h"

namespace ztvalidate {

void CheckSilence(CheckContext& context) {
    const ModuleInfo& info = context.info;
    Findings& findings = context.findings;
    if (info.outputs.empty()) return findings.Note("no audio output to watch");
    constexpr int kBlock = 256, kSignal = 16, kSilence = 32, kSettled = 16;
    auto rig = ModuleRig::Create(context.library, info);
    if (!rig) return findings.Fail("makeModule refused");
    rig->Allocate(kBlock);
    rig->Open();
    for (int block = 0; block < kSignal; ++block) {
        rig->FillNormalInputs(context.random);
        rig->Process(0, kBlock, findings, "signal block " + std::to_string(block));
    }
    for (int pin : info.inputs) rig->FillInput(pin, info.defaults[static_cast<std::size_t>(pin)]);
    long subnormal = 0;
    std::string first;
    for (int block = 0; block < kSilence; ++block) {
        rig->Process(0, kBlock, findings, "silent block " + std::to_string(block));
        if (block < kSilence - kSettled) continue;
        for (int pin : info.outputs)
            if (GuardedBuffer* buffer = rig->BufferOf(pin))
                for (int i = 0; i < kBlock; ++i) {
                    const float value = buffer->data()[i];
                    if (std::fpclassify(value) != FP_SUBNORMAL) continue;
                    if (!subnormal++) {
                        char text[32];
                        std::snprintf(text, sizeof text, "%.3g", static_cast<double>(value));
                        first = info.PinName(pin) + "[" + std::to_string(i) + "] of silent block " +
                                std::to_string(block) + " = " + text;
                    }
                }
    }
    const std::string what = std::to_string(kSignal) + " blocks of " + std::to_string(kBlock) + " with signal, then " +
                             std::to_string(kSilence) + " with every input at its default";
    if (subnormal)
        return findings.Warn("after " + what + ": " + std::to_string(subnormal) + " subnormal output samples in the last " +
                             std::to_string(kSettled) + " blocks (the first: " + first +
                             "); arithmetic on subnormals is many times slower on x86: flush the state to zero "
                             "below a threshold");
    findings.Note(what + ": no subnormal output once settled");
}

}  // namespace ztvalidate
