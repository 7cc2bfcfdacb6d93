// In-place processing: an output stored into an input's buffer (and every pin
// on one buffer) must give what separate buffers give for the same inputs
// and the same draws. Each wiring is played on a fresh thread, so every run
// starts from the same point of the module's per-thread state.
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

// Builds the input material once, so each wiring is fed identical samples and a difference can
// only come from the wiring or the module. Starts are drawn up to 32 and the largest count is 512,
// which is what Play's Allocate(32 + 512) has to hold: a larger start or count here needs a larger
// allocation there.
std::vector<Run> MakeRuns(const ModuleInfo& info, SeededRandom& random, bool one_value_for_all) {
    const int32_t counts[] = {1, 17, 512, 3, 64};
    std::vector<Run> runs;
    for (int32_t count : counts) {
        Run run{static_cast<int32_t>(random.Between(0, 32)), count, {}};
        run.inputs.resize(info.pins.size());
        std::vector<float> shared;
        // These values are drawn even when one_value_for_all is false and they go unused. Skipping
        // them would shift the later draws and change the inputs a given seed produces.
        for (int32_t i = 0; i < count; ++i) shared.push_back(static_cast<float>(random.Uniform(-0.25, 2.0)));
        for (int pin : info.inputs)
            for (int32_t i = 0; i < count; ++i)
                run.inputs[static_cast<std::size_t>(pin)].push_back(
                    info.defaults[static_cast<std::size_t>(pin)] *
                    (one_value_for_all ? shared[static_cast<std::size_t>(i)] : static_cast<float>(random.Uniform(-0.25, 2.0))));
        // Scaling by each pin's default has made the inputs differ again: a shared 0.8 is 0.8 on a
        // pin with default 1 but 0.4 on one with default 0.5. Copying the first input's samples
        // over the rest makes them equal.
        if (one_value_for_all)  // every input the very same samples
            for (int pin : info.inputs) run.inputs[static_cast<std::size_t>(pin)] = run.inputs[static_cast<std::size_t>(info.inputs.front())];
        runs.push_back(run);
    }
    return runs;
}

// wiring: per pin, the pin whose buffer it uses (its own by default).
std::vector<float> Play(CheckContext& context, const std::vector<Run>& runs, const std::vector<int>& wiring,
                        const std::string& label) {
    // Filled by the fresh thread through a reference capture. If makeModule refuses, it stays
    // empty and the failure is already recorded.
    std::vector<float> output;
    OnFreshThread([&] {
        auto rig = ModuleRig::Create(context.library, context.info);
        if (!rig) return context.findings.Fail(label + ": makeModule refused");
        rig->Allocate(32 + 512);
        for (std::size_t pin = 0; pin < wiring.size(); ++pin)
            if (wiring[pin] != static_cast<int>(pin)) rig->Wire(static_cast<int>(pin), wiring[pin]);
        rig->Open();
        for (const Run& run : runs) {
            for (int pin : context.info.inputs) {
                // With every pin on one buffer, each input overwrites the one before it in the
                // same memory. That is harmless only because those runs carry equal inputs.
                float* samples = rig->BufferOf(pin)->data() + run.start;
                const std::vector<float>& values = run.inputs[static_cast<std::size_t>(pin)];
                for (std::size_t i = 0; i < values.size(); ++i) samples[i] = values[i];
            }
            rig->Process(run.start, run.count, context.findings, label + ", count " + std::to_string(run.count));
            // The runs are joined in playing order, so Differences can compare two plays position
            // by position.
            output.insert(output.end(), rig->LastOutput().begin(), rig->LastOutput().end());
        }
    });
    return output;
}

// Streams of unequal length count as wholly different: an empty one against 600 samples gives 600,
// so a refused module cannot pass for a match.
long Differences(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return static_cast<long>(a.size() > b.size() ? a.size() : b.size());
    long differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differ += !SameSample(a[i], b[i]);
    return differ;
}

}  // namespace

void CheckBufferWiring(CheckContext& context) {
    const ModuleInfo& info = context.info;
    Findings& findings = context.findings;
    // MakeRuns and the one-buffer wiring both take info.inputs.front(), which needs at least one
    // input.
    if (info.outputs.empty() || info.inputs.empty())
        return findings.Note("no audio input and output to wire onto each other");

    // The identity wiring: entry i is i, and Play calls Wire only where an entry differs from its
    // index.
    std::vector<int> separate;
    for (std::size_t pin = 0; pin < info.pins.size(); ++pin) separate.push_back(static_cast<int>(pin));

    // The reference is played twice because a module that differs from itself would make any
    // comparison between wirings meaningless.
    const std::vector<Run> runs = MakeRuns(info, context.random, false);
    const std::vector<float> reference = Play(context, runs, separate, "separate buffers");
    if (Differences(reference, Play(context, runs, separate, "separate buffers, again")) != 0)
        return findings.Note("output not reproducible from a fresh thread: wirings checked for the contract only");

    int wirings = 0;
    for (int output : info.outputs)
        for (int input : info.inputs) {
            // Starts from the identity each time, so just one output is moved per play.
            std::vector<int> wiring = separate;
            wiring[static_cast<std::size_t>(output)] = input;
            const std::string label = info.PinName(output) + " on " + info.PinName(input) + "'s buffer";
            const long differ = Differences(reference, Play(context, runs, wiring, label));
            if (differ) findings.Fail(label + ": " + std::to_string(differ) + " samples differ from separate buffers");
            ++wirings;
        }

    // Equal inputs are new material, so they need a separate-buffers play of their own; the
    // earlier reference does not apply.
    const std::vector<Run> same = MakeRuns(info, context.random, true);
    std::vector<int> one_buffer(info.pins.size(), info.inputs.front());
    // Pins that are not DT_FSAMPLE go back to their own buffers, since they do not carry audio
    // samples.
    for (std::size_t pin = 0; pin < info.pins.size(); ++pin)
        if (info.pins[pin].datatype != DT_FSAMPLE) one_buffer[pin] = static_cast<int>(pin);
    const long differ = Differences(Play(context, same, separate, "equal inputs, separate buffers"),
                                    Play(context, same, one_buffer, "every pin on one buffer"));
    if (differ) findings.Fail("every pin on one buffer: " + std::to_string(differ) + " samples differ from separate buffers");
    findings.Note(std::to_string(wirings + 1) + " in-place wirings equal to separate buffers");
}

}  // namespace ztvalidate
