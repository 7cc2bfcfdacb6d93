// In-place processing: an output stored into an input's buffer must leave
// every output as separate buffers give it for the same inputs and the same
// draws; with every pin on one buffer, each sample must hold one of the
// outputs' values (the one the module wrote last). Each wiring is played on a fresh thread, so every run
// starts from the same point of the module's per-thread state.
#include <algorithm>
#include <vector>

#include "host/testhost/FreshThread.h"
#include "host/validate/Checks.h"
#include "host/validate/ModuleRig.h"

namespace ztvalidate {
namespace {

struct Run {
    int32_t start, count;
    std::vector<std::vector<float>> inputs;  // per described pin; empty for non-inputs
};

std::vector<Run> MakeRuns(const ModuleInfo& info, SeededRandom& random, bool one_value_for_all) {
    const int32_t counts[] = {1, 17, 512, 3, 64};
    std::vector<Run> runs;
    for (int32_t count : counts) {
        Run run{static_cast<int32_t>(random.Between(0, 32)), count, {}};
        run.inputs.resize(info.pins.size());
        std::vector<float> shared;
        for (int32_t i = 0; i < count; ++i) shared.push_back(static_cast<float>(random.Uniform(-0.25, 2.0)));
        for (int pin : info.inputs) {
            // As a host sends them: the default (1 for a default of 0) scaled.
            const float fallback = info.defaults[static_cast<std::size_t>(pin)];
            const float scale = fallback != 0.0f ? fallback : 1.0f;
            for (int32_t i = 0; i < count; ++i)
                run.inputs[static_cast<std::size_t>(pin)].push_back(
                    scale * (one_value_for_all ? shared[static_cast<std::size_t>(i)]
                                               : static_cast<float>(random.Uniform(-0.25, 2.0))));
        }
        if (one_value_for_all)  // every input the very same samples
            for (int pin : info.inputs) run.inputs[static_cast<std::size_t>(pin)] = run.inputs[static_cast<std::size_t>(info.inputs.front())];
        runs.push_back(run);
    }
    return runs;
}

// Per output (info.outputs' order), its samples of every run, one after the
// other. wiring: per pin, the pin whose buffer it uses (its own by default).
using Outputs = std::vector<std::vector<float>>;
Outputs Play(CheckContext& context, const std::vector<Run>& runs, const std::vector<int>& wiring,
             const std::string& label) {
    Outputs outputs(context.info.outputs.size());
    OnFreshThread([&] {
        auto rig = ModuleRig::Create(context.library, context.info);
        if (!rig) return context.findings.Fail(label + ": makeModule refused");
        rig->Allocate(32 + 512);
        for (std::size_t pin = 0; pin < wiring.size(); ++pin)
            if (wiring[pin] != static_cast<int>(pin)) rig->Wire(static_cast<int>(pin), wiring[pin]);
        rig->Open();
        for (const Run& run : runs) {
            for (int pin : context.info.inputs) {
                float* samples = rig->BufferOf(pin)->data() + run.start;
                const std::vector<float>& values = run.inputs[static_cast<std::size_t>(pin)];
                for (std::size_t i = 0; i < values.size(); ++i) samples[i] = values[i];
            }
            rig->Process(run.start, run.count, context.findings, label + ", count " + std::to_string(run.count));
            for (std::size_t o = 0; o < outputs.size(); ++o)
                outputs[o].insert(outputs[o].end(), rig->LastOutputs()[o].begin(), rig->LastOutputs()[o].end());
        }
    });
    return outputs;
}

// Streams of unequal length count as wholly different: an empty one against 600 samples gives 600,
// so a refused module cannot pass for a match.
long Differences(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return static_cast<long>(a.size() > b.size() ? a.size() : b.size());
    long differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differ += !SameSample(a[i], b[i]);
    return differ;
}

// Several outputs on one buffer leave in it, sample by sample, whichever the
// module wrote last: each sample must hold one of the outputs' values from
// separate buffers. The samples that hold none.
long SharedDifferences(const Outputs& separate, const std::vector<float>& shared) {
    for (const std::vector<float>& output : separate)
        if (output.size() != shared.size()) return static_cast<long>(std::max(output.size(), shared.size()));
    long differ = 0;
    for (std::size_t i = 0; i < shared.size(); ++i) {
        bool one_of = false;
        for (const std::vector<float>& output : separate) one_of = one_of || SameSample(shared[i], output[i]);
        differ += !one_of;
    }
    return differ;
}

bool Equal(const Outputs& a, const Outputs& b) {
    for (std::size_t o = 0; o < a.size(); ++o)
        if (o >= b.size() || Differences(a[o], b[o]) != 0) return false;
    return a.size() == b.size();
}

}  // namespace

void CheckBufferWiring(CheckContext& context) {
    const ModuleInfo& info = context.info;
    Findings& findings = context.findings;
    if (info.outputs.empty() || info.inputs.empty())
        return findings.Note("no audio input and output to wire onto each other");

    std::vector<int> separate;
    for (std::size_t pin = 0; pin < info.pins.size(); ++pin) separate.push_back(static_cast<int>(pin));

    const std::vector<Run> runs = MakeRuns(info, context.random, false);
    const Outputs reference = Play(context, runs, separate, "separate buffers");
    if (!Equal(reference, Play(context, runs, separate, "separate buffers, again")))
        return findings.Note("output not reproducible from a fresh thread: wirings checked for the contract only");

    // One output on one input's buffer: every output as with separate buffers.
    const bool several = info.outputs.size() > 1;
    int wirings = 0;
    for (int output : info.outputs)
        for (int input : info.inputs) {
            std::vector<int> wiring = separate;
            wiring[static_cast<std::size_t>(output)] = input;
            const std::string label = info.PinName(output) + " on " + info.PinName(input) + "'s buffer";
            const Outputs wired = Play(context, runs, wiring, label);
            for (std::size_t o = 0; o < info.outputs.size(); ++o)
                if (const long differ = Differences(reference[o], wired[o]))
                    findings.Fail(label + ": " + (several ? info.PinName(info.outputs[o]) + ": " : std::string()) +
                                  std::to_string(differ) + " samples differ from separate buffers");
            ++wirings;
        }

    // Every pin on one buffer, the inputs all given the same samples.
    const std::vector<Run> same = MakeRuns(info, context.random, true);
    std::vector<int> one_buffer(info.pins.size(), info.inputs.front());
    for (std::size_t pin = 0; pin < info.pins.size(); ++pin)
        if (info.pins[pin].datatype != DT_FSAMPLE) one_buffer[pin] = static_cast<int>(pin);
    const Outputs apart = Play(context, same, separate, "equal inputs, separate buffers");
    const Outputs shared = Play(context, same, one_buffer, "every pin on one buffer");
    const long differ = SharedDifferences(apart, shared.front());
    if (differ)
        findings.Fail("every pin on one buffer: " + std::to_string(differ) +
                      (several ? " samples hold none of the outputs' values from separate buffers"
                               : " samples differ from separate buffers"));
    findings.Note(std::to_string(wirings + 1) + " in-place wirings equal to separate buffers" +
                  (several ? " (on one buffer, each sample one of the outputs')" : ""));
}

}  // namespace ztvalidate
