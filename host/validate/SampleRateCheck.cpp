// The sample rate changed on a live object, between blocks, as a host does
// when its user switches the audio device: opened at 48 kHz, then 96 kHz,
// then 44.1 kHz. For any module the output must go on flowing (every sample
// of every run written) and stay finite when it was finite before. For a
// module the registry knows, the blocks after each change must equal those
// of a fresh object opened at the new rate and given the same blocks: a
// module that reads the rate once at Open and ignores MOD_SET_SAMPLE_RATE
// afterwards differs there.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/testhost/FreshThread.h"
#include "host/validate/Checks.h"
#include "host/validate/ModuleRig.h"

namespace ztvalidate {
namespace {

constexpr float kRates[] = {48000.0f, 96000.0f, 44100.0f};
constexpr int kSteps = sizeof kRates / sizeof *kRates;
constexpr int kBlock = 256;
constexpr int kBlocksPerRate = 4;

std::string RateText(float rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(rate));
    return text;
}

std::string ValueText(float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// Every output's samples of one block, pin after pin.
using Block = std::vector<float>;

// One object opened at kRates[0] through every step, or (live false) one
// opened at kRates[last] that keeps that rate throughout. Returns the blocks
// of every step; failures go to findings.
std::vector<std::vector<Block>> Run(CheckContext& context, SeededRandom inputs, bool live, int last,
                                    Findings& findings) {
    std::vector<std::vector<Block>> steps(static_cast<std::size_t>(last + 1));
    OnFreshThread([&] {
        auto rig = ModuleRig::Create(context.library, context.info);
        if (!rig) return findings.Fail("makeModule refused");
        rig->Dispatch(MOD_SET_SAMPLE_RATE, 0, 0, nullptr, live ? kRates[0] : kRates[last]);
        rig->Allocate(kBlock);
        rig->Open();
        for (int step = 0; step <= last; ++step) {
            std::string where = "at " + RateText(kRates[live ? 0 : last]);
            if (live && step > 0) {
                rig->Dispatch(MOD_SET_SAMPLE_RATE, 0, 0, nullptr, kRates[step]);
                where = "after the rate changed from " + RateText(kRates[step - 1]) + " to " +
                        RateText(kRates[step]) + " on a live object";
            }
            for (int block = 0; block < kBlocksPerRate; ++block) {
                rig->FillNormalInputs(inputs);
                rig->Process(0, kBlock, findings, where + ", block " + std::to_string(block));
                Block samples;
                for (int pin : context.info.outputs)
                    if (GuardedBuffer* buffer = rig->BufferOf(pin))
                        samples.insert(samples.end(), buffer->data(), buffer->data() + kBlock);
                steps[static_cast<std::size_t>(step)].push_back(samples);
            }
        }
    });
    return steps;
}

int NonFinite(const std::vector<Block>& blocks) {
    int count = 0;
    for (const Block& block : blocks)
        for (float value : block) count += std::isfinite(value) ? 0 : 1;
    return count;
}

// "Out[12]" for the index of a sample in a Block.
std::string Place(const ModuleInfo& info, std::size_t sample) {
    const std::size_t pin = sample / kBlock;
    const int index = pin < info.outputs.size() ? info.outputs[pin] : -1;
    return info.PinName(index) + "[" + std::to_string(sample % kBlock) + "]";
}

}  // namespace

void CheckSampleRate(CheckContext& context) {
    const ModuleInfo& info = context.info;
    Findings& findings = context.findings;
    const SeededRandom inputs = context.random.Split();
    const std::vector<std::vector<Block>> live = Run(context, inputs, true, kSteps - 1, findings);
    if (!findings.ok()) return;

    // Finite before a change, finite after it.
    const bool finite_at_open = NonFinite(live[0]) == 0;
    for (int step = 1; step < kSteps && finite_at_open; ++step) {
        const int bad = NonFinite(live[static_cast<std::size_t>(step)]);
        if (bad)
            findings.Fail("after the rate changed from " + RateText(kRates[step - 1]) + " to " +
                          RateText(kRates[step]) + " on a live object: " + std::to_string(bad) +
                          " non-finite output samples, where the same kind of input gave finite ones at " +
                          RateText(kRates[0]));
    }

    std::string compared;
    if (info.known && !info.outputs.empty()) {
        for (int step = 1; step < kSteps; ++step) {
            Findings fresh_findings;
            const std::vector<std::vector<Block>> fresh = Run(context, inputs, false, step, fresh_findings);
            if (!fresh_findings.ok()) {
                findings.Fail("a fresh object opened at " + RateText(kRates[step]) + ": " + fresh_findings.Summary());
                continue;
            }
            const std::vector<Block>& got = live[static_cast<std::size_t>(step)];
            const std::vector<Block>& want = fresh[static_cast<std::size_t>(step)];
            for (std::size_t block = 0; block < got.size(); ++block) {
                const Block& a = got[block];
                const Block& b = want[block];
                std::size_t i = 0;
                while (i < a.size() && i < b.size() && std::memcmp(&a[i], &b[i], sizeof(float)) == 0) ++i;
                if (i == a.size() && a.size() == b.size()) continue;
                findings.Fail("after the rate changed from " + RateText(kRates[step - 1]) + " to " +
                              RateText(kRates[step]) + " on a live object, block " + std::to_string(block) + ": " +
                              Place(info, i) + " = " + ValueText(i < a.size() ? a[i] : 0.0f) +
                              ", a fresh object opened at " + RateText(kRates[step]) + " gives " +
                              ValueText(i < b.size() ? b[i] : 0.0f) +
                              " (does the module keep the rate it opened with?)");
                break;
            }
        }
        compared = "; after each change equal to a fresh object opened at the new rate";
    }
    findings.Note("rates 48000, 96000, 44100 on one live object, " + std::to_string(kBlocksPerRate) +
                  " blocks each: every output written" + std::string(finite_at_open ? " and finite" : "") +
                  compared);
}

}  // namespace ztvalidate
