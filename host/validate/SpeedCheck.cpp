// The real-time factor: seconds of audio one object makes per second spent in
// its process calls, at 44100 Hz in blocks of 256 with normal inputs. Timed
// in rounds of 16 blocks, at most 8 rounds and about 1 s of processing in
// all; the best round counts, so a busy machine's pauses do not. Below 1 the
// module cannot keep up with real time even alone (FAIL); below
// kSpeedMargin one object takes more than a tenth of a core, and a patch
// with ten of them would not keep up (WARN).
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "host/validate/Checks.h"
#include "host/validate/ModuleRig.h"

namespace ztvalidate {
namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
constexpr int kBlocksPerRound = 16;
constexpr int kRounds = 8;
constexpr double kBudgetSeconds = 1.0;

std::string Factor(double factor) {
    char text[32];
    std::snprintf(text, sizeof text, factor < 10 ? "%.2f" : "%.0f", factor);
    return text;
}

}  // namespace

void CheckSpeed(CheckContext& context) {
    Findings& findings = context.findings;
    auto rig = ModuleRig::Create(context.library, context.info);
    if (!rig) return findings.Fail("makeModule refused");
    rig->Dispatch(MOD_SET_SAMPLE_RATE, 0, 0, nullptr, static_cast<float>(kRate));
    rig->AnnounceBlockSize(kBlock);
    rig->Allocate(kBlock);
    rig->Open();
    // One block first: what a first call builds lazily is not the rate.
    rig->FillNormalInputs(context.random);
    rig->Process(0, kBlock, findings, "the first block");
    double best = 0.0, spent = 0.0;
    int rounds = 0;
    long blocks = 0;
    while (rounds < kRounds && spent < kBudgetSeconds && findings.ok()) {
        double seconds = 0.0;
        int done = 0;
        for (; done < kBlocksPerRound && spent + seconds < kBudgetSeconds; ++done) {
            rig->FillNormalInputs(context.random);
            double call = 0.0;
            rig->Process(0, kBlock, findings, "timed block " + std::to_string(blocks++), nullptr, &call);
            seconds += call;
        }
        spent += seconds;
        ++rounds;
        const double audio = done * kBlock / kRate;
        best = std::max(best, seconds > 0.0 ? audio / seconds : 1e9);
    }
    if (!findings.ok()) return;
    const std::string measured = "real-time factor " + Factor(best) + " (one object at 44100 Hz, blocks of " +
                                 std::to_string(kBlock) + ", best of " + std::to_string(rounds) + " rounds)";
    if (best < 1.0)
        return findings.Fail(measured + ": slower than real time; each second of audio takes " + Factor(1.0 / best) +
                             " s, so no host can play it");
    if (best < kSpeedMargin)
        return findings.Warn(measured + ": below " + Factor(kSpeedMargin) + ", one object takes more than a tenth "
                             "of a core; a patch of ten would not keep up");
    findings.Note(measured);
}

}  // namespace ztvalidate
