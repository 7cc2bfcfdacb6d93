// The output contract in a long run of calls on one object: each call writes
// every sample of its run of the outputs and nothing else, and leaves every
// input as it was. (Every process call of every check is checked the same
// way; this check is the sweep dedicated to it.) Then what a call reads: the
// same calls are played again on fresh objects with other values in one
// input's samples just before, or just after, each run. A module that reads
// outside its run (a look-ahead of one sample, the sample before the run
// taken from the buffer instead of its own state) gives other output, and
// is named by pin and side; no sanitizer is needed to see it.
#include <cstdio>
#include <vector>

#include "host/testhost/Bits.h"
#include "host/testhost/FreshThread.h"
#include "host/validate/Checks.h"
#include "host/validate/ModuleRig.h"

namespace ztvalidate {
namespace {

// Samples on each side of a run that may hold other values.
constexpr int kMargin = 32;
constexpr int32_t kCounts[] = {1, 17, 64, 200, 5};
constexpr int kLongest = 200;
constexpr int kFrames = kMargin + kLongest + kMargin;

enum Side { kNeither, kBefore, kAfter };

// Every input's samples for each call: the run, and two sets for outside it.
struct Inputs {
    std::vector<std::vector<std::vector<float>>> run, outside, other;  // [call][pin][sample]
};

Inputs MakeInputs(const ModuleInfo& info, SeededRandom& random) {
    Inputs inputs;
    const std::size_t calls = sizeof kCounts / sizeof *kCounts;
    for (auto* set : {&inputs.run, &inputs.outside, &inputs.other}) {
        set->assign(calls, std::vector<std::vector<float>>(info.pins.size()));
        for (std::size_t call = 0; call < calls; ++call)
            for (int pin : info.inputs) {
                const float fallback = info.defaults[static_cast<std::size_t>(pin)];
                const float scale = fallback != 0.0f ? fallback : 1.0f;
                std::vector<float>& samples = (*set)[call][static_cast<std::size_t>(pin)];
                for (int i = 0; i < kFrames; ++i) samples.push_back(static_cast<float>(scale * random.Uniform(-0.25, 2.0)));
            }
    }
    return inputs;
}

std::string ValueText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// The calls on a fresh object on a fresh thread, pin vary's samples on side
// holding the other set; every output's samples of every run, in order.
std::vector<float> Play(CheckContext& context, const Inputs& inputs, int vary, Side side, Findings& findings) {
    std::vector<float> output;
    OnFreshThread([&] {
        auto rig = ModuleRig::Create(context.library, context.info);
        if (!rig) return findings.Fail("makeModule refused");
        rig->Allocate(kFrames);
        rig->Open();
        for (std::size_t call = 0; call < sizeof kCounts / sizeof *kCounts; ++call) {
            const int32_t count = kCounts[call];
            for (int pin : context.info.inputs) {
                const auto p = static_cast<std::size_t>(pin);
                float* samples = rig->BufferOf(pin)->data();
                for (int i = 0; i < kFrames; ++i) {
                    const bool before = i < kMargin, after = i >= kMargin + count;
                    const bool varied = pin == vary && ((side == kBefore && before) || (side == kAfter && after));
                    samples[i] = before || after ? (varied ? inputs.other : inputs.outside)[call][p][static_cast<std::size_t>(i)]
                                                 : inputs.run[call][p][static_cast<std::size_t>(i)];
                }
            }
            rig->Process(kMargin, count, findings, "call " + std::to_string(call) + " of the reads");
            for (int pin : context.info.outputs)
                if (GuardedBuffer* buffer = rig->BufferOf(pin))
                    output.insert(output.end(), buffer->data() + kMargin, buffer->data() + kMargin + count);
        }
    });
    return output;
}

// Where sample i of a Play's output lies: "Out[49] of call 2 [32, +17)".
std::string Place(const ModuleInfo& info, std::size_t i) {
    for (std::size_t call = 0; call < sizeof kCounts / sizeof *kCounts; ++call)
        for (int pin : info.outputs) {
            const auto count = static_cast<std::size_t>(kCounts[call]);
            if (i < count)
                return info.PinName(pin) + "[" + std::to_string(kMargin + i) + "] of call " + std::to_string(call) +
                       " [" + std::to_string(kMargin) + ", +" + std::to_string(count) + ")";
            i -= count;
        }
    return "a sample past the calls";
}

void CheckReads(CheckContext& context) {
    const ModuleInfo& info = context.info;
    Findings& findings = context.findings;
    if (info.inputs.empty() || info.outputs.empty()) return findings.Note("no audio input and output: reads not checked");
    const Inputs inputs = MakeInputs(info, context.random);
    const std::vector<float> reference = Play(context, inputs, -1, kNeither, findings);
    const std::vector<float> again = Play(context, inputs, -1, kNeither, findings);
    for (std::size_t i = 0; i < reference.size(); ++i)
        if (i >= again.size() || !SameSample(reference[i], again[i]))
            return findings.Note("output not reproducible on a fresh object: reads outside the run not checked");
    int compared = 0;
    for (int pin : info.inputs)
        for (Side side : {kBefore, kAfter}) {
            const std::vector<float> varied = Play(context, inputs, pin, side, findings);
            ++compared;
            std::size_t i = 0;
            while (i < reference.size() && i < varied.size() && SameSample(reference[i], varied[i])) ++i;
            if (i == reference.size() && varied.size() == reference.size()) continue;
            const char* where = side == kBefore ? "before" : "after";
            findings.Fail("the module reads " + info.PinName(pin) + " " + where + " the run: with other values in the " +
                          std::to_string(kMargin) + " samples of " + info.PinName(pin) + " " + where +
                          " each run (the runs unchanged), " + Place(info, i) + " is " +
                          ValueText(i < varied.size() ? varied[i] : 0.0f) + " instead of " +
                          ValueText(i < reference.size() ? reference[i] : 0.0f) +
                          "; a call may read only its run [start, start + count)");
        }
    findings.Note("no output depends on the samples just before or after the run (" + std::to_string(compared) +
                  " inputs and sides varied)");
}

}  // namespace

void CheckOutputContract(CheckContext& context) {
    Findings& findings = context.findings;
    auto rig = ModuleRig::Create(context.library, context.info);
    if (!rig) return findings.Fail("makeModule refused");
    constexpr int kFramesSwept = 2048;
    constexpr int kCalls = 300;
    rig->Allocate(kFramesSwept);
    rig->Open();
    for (int call = 0; call < kCalls; ++call) {
        const int count = static_cast<int>(context.random.Between(1, 1024));
        const int start = static_cast<int>(context.random.Between(0, kFramesSwept - count));
        rig->FillNormalInputs(context.random);
        rig->Process(start, count, findings, "call " + std::to_string(call) + " [" + std::to_string(start) + ", " +
                                                 std::to_string(start + count) + ")");
    }
    findings.Note(std::to_string(kCalls) + " calls at random runs; marker and guard samples intact");
    CheckReads(context);
}

}  // namespace ztvalidate
