// Every path of the noise routine (the plain routine, the pipeline with each
// instruction set's kernels), forced in turn, against the independent model,
// bit for bit: runs of constant inputs (memoised across blocks), inputs that
// change at random sample positions or on every sample, -0/+0 and NaN
// payloads that only the bit patterns tell apart, Out in place of each input
// or overlapping one at a shift, and several objects sharing one thread's
// random sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/testhost/HostedModule.h"
#include "host/testhost/PluginLibrary.h"
#include "host/testhost/StackOffsetCall.h"
#include "boundary/Exports.h"
#include "noise/CauchyNoise.h"
#include "noise/LookupTables.h"
#include "noise/RenderPath.h"
#include "model/ReferenceNoise.h"
#include "host/testhost/Bits.h"
#include "tests/fastpath/EdgeValues.h"
#include "tests/fastpath/EveryKernelSet.h"
#include "host/testhost/FreshThread.h"
#include "support/RenderRig.h"

namespace {

using testhost::HostedModule;
using testhost::PluginLibrary;

constexpr float kInf = std::numeric_limits<float>::infinity();

const float kNaN = FloatOf(0x7FC00000u);
const float kNegativeNaN = FloatOf(0xFFC00000u);
const float kPayloadNaN = FloatOf(0x7FC0BEEFu);

struct Inputs {
    std::vector<float> gain, range, sparse;
    size_t size() const { return gain.size(); }
};

enum class OutBuffer { kOwn, kGain, kRange, kSparse };

// The paths this processor runs, each with its name: the plain routine
// (no kernels) and every kernel set it supports.
std::vector<std::pair<const noise::NoiseKernels*, std::string>> Paths() {
    std::vector<std::pair<const noise::NoiseKernels*, std::string>> paths = {{nullptr, "plain"}};
    for (const noise::NoiseKernels* kernels : EveryKernelSet()) paths.emplace_back(kernels, kernels->name);
    return paths;
}

// Forces a path for its lifetime.
class ForcedPath {
public:
    explicit ForcedPath(const noise::NoiseKernels* kernels) { EXPECT_TRUE(noise::ForceKernelsForTesting(kernels)); }
    ~ForcedPath() { noise::ForceKernelsForTesting(&noise::BestKernels()); }
    ForcedPath(const ForcedPath&) = delete;
    ForcedPath& operator=(const ForcedPath&) = delete;
};

// The module's output for inputs, through the test host on a fresh thread, in
// blocks of the given sizes (cycled), each block at its own start position.
// Out shares the named input's buffer unless kOwn.
RenderRig RigFor(const Inputs& in, const std::vector<int32_t>& blocks, OutBuffer where) {
    RenderRig rig;
    rig.inputs = {{"Gain", in.gain}, {"Range", in.range}, {"Sparse", in.sparse}};
    rig.blocks = blocks;
    rig.in_place_of = where == OutBuffer::kGain    ? "Gain"
                      : where == OutBuffer::kRange  ? "Range"
                      : where == OutBuffer::kSparse ? "Sparse"
                                                    : "";
    return rig;
}

std::vector<float> Render(const RenderRig& rig) {
    auto library = PluginLibrary::Linked(&getModuleProperties, &makeModule);
    return rig.Render(*library);
}

std::vector<float> Render(const Inputs& in, const std::vector<int32_t>& blocks, OutBuffer where) {
    return Render(RigFor(in, blocks, where));
}

void ExpectSameBits(const std::vector<float>& actual, const std::vector<float>& expected, const Inputs& in,
                    const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(BitsOf(actual[i]), BitsOf(expected[i]))
            << what << ": sample " << i << " gain " << in.gain[i] << " range " << in.range[i] << " sparse "
            << in.sparse[i] << std::hex << " (bits " << BitsOf(in.gain[i]) << " " << BitsOf(in.range[i]) << " "
            << BitsOf(in.sparse[i]) << ")";
    }
}

// Renders on every path, in every buffer arrangement and block pattern, and
// compares each with the model.
void ExpectModelSamples(const Inputs& in, const std::string& what) {
    const std::vector<float> expected = reference::Samples(in.gain, in.range, in.sparse);
    const std::vector<std::vector<int32_t>> patterns = {{4096}, {1, 15, 16, 256, 1000, 3}, {7, 64, 1}};
    for (const auto& [path, name] : Paths()) {
        ForcedPath forced(path);
        const std::string on = what + " (" + name + ")";
        for (const auto& blocks : patterns)
            ExpectSameBits(Render(in, blocks, OutBuffer::kOwn), expected, in, on + ", own Out");
        ExpectSameBits(Render(in, {333}, OutBuffer::kGain), expected, in, on + ", Out on Gain");
        ExpectSameBits(Render(in, {333}, OutBuffer::kRange), expected, in, on + ", Out on Range");
        ExpectSameBits(Render(in, {333}, OutBuffer::kSparse), expected, in, on + ", Out on Sparse");
    }
}


// Each input keeps its value and takes a new one from the pool at random
// positions, each sample with probability p (1: a new draw on every sample,
// which may repeat the last value).
Inputs RandomRuns(size_t n, double p, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<size_t> pick(0, EdgeValues().size() - 1);
    Inputs in;
    float g = 10.0f, r = 10.0f, s = 7.0f;
    for (size_t i = 0; i < n; ++i) {
        if (chance(random) < p) g = EdgeValues()[pick(random)];
        if (chance(random) < p) r = EdgeValues()[pick(random)];
        if (chance(random) < p) s = EdgeValues()[pick(random)];
        in.gain.push_back(g);
        in.range.push_back(r);
        in.sparse.push_back(s);
    }
    return in;
}

Inputs Constant(size_t n, float gain, float range, float sparse) {
    return Inputs{std::vector<float>(n, gain), std::vector<float>(n, range), std::vector<float>(n, sparse)};
}

// Where a process call's first argument lies: the stack pointer at the call.
uintptr_t g_argument_slot = 0;
void ZT_CDECL RecordArgumentSlot(void* object, int32_t, int32_t) {
    g_argument_slot = reinterpret_cast<uintptr_t>(&object);
}

}  // namespace

TEST(FastPath, ConstantInputsOfEveryKind) {
    // Each setting held over many blocks: the cached layers carry across them.
    for (float gain : {10.0f, -10.0f, 0.0f, -0.0f, kInf, kNaN})
        for (float range : {10.0f, 0.98f, -10.0f, 0.0f, kInf, kNaN})
            for (float sparse : {7.0f, 1.0f, 0.05f, 0.0f, -0.0f, -0.3f, -200.0f, kNaN}) {
                const std::string what = "constant " + std::to_string(gain) + " " + std::to_string(range) + " " +
                                         std::to_string(sparse);
                const Inputs in = Constant(2000, gain, range, sparse);
                const std::vector<float> expected = reference::Samples(in.gain, in.range, in.sparse);
                for (const auto& [path, name] : Paths()) {
                    ForcedPath forced(path);
                    ExpectSameBits(Render(in, {1, 16, 700, 5}, OutBuffer::kOwn), expected, in, what + " " + name);
                }
            }
}

TEST(FastPath, LongHeldSettings) {
    // Each setting held for more than all 32768 draws, long enough for every
    // cache of a held setting to fill; settings that differ only in the signs
    // of Gain and Range, and a return to the first setting; last a silent
    // setting (Sparse 0: the core tangent is 0), whose samples are +0.
    const float settings[][3] = {{10.0f, 10.0f, 7.0f}, {10.0f, 0.98f, 7.0f}, {-10.0f, -10.0f, 7.0f},
                                 {10.0f, 10.0f, 7.0f}, {2.5f, 10.0f, 1.0f},   {10.0f, 10.0f, 0.0f}};
    Inputs in;
    for (const auto& setting : settings) {
        const Inputs held = Constant(45000, setting[0], setting[1], setting[2]);
        for (auto field : {&Inputs::gain, &Inputs::range, &Inputs::sparse})
            (in.*field).insert((in.*field).end(), (held.*field).begin(), (held.*field).end());
    }
    ExpectModelSamples(in, "long-held settings");
    const std::vector<float> expected = reference::Samples(in.gain, in.range, in.sparse);
    for (const auto& [path, name] : Paths()) {
        ForcedPath forced(path);
        ExpectSameBits(Render(in, {16}, OutBuffer::kOwn), expected, in, "long-held settings, blocks of 16 " + name);
    }
}

TEST(FastPath, InputsChangingAtRandomPositions) {
    uint32_t seed = 100;
    for (double p : {0.001, 0.02, 0.3, 1.0}) {
        for (int trial = 0; trial < 3; ++trial, ++seed)
            ExpectModelSamples(RandomRuns(6000, p, seed), "random runs p=" + std::to_string(p) + " seed " +
                                                               std::to_string(seed));
    }
}

TEST(FastPath, ShortBlocksOfEveryLength) {
    // Blocks of 1 and 2 samples take a path of their own, run by run of held
    // inputs, and 3 to 8 the kernels' short forms: runs changing at random
    // positions and on every sample, Out on each input; then a held setting
    // over every draw in blocks of 1 and 2, and of 7 and 8.
    const std::vector<int32_t> lengths = {1, 2, 3, 4, 5, 6, 7, 8, 5, 1, 8, 2};
    uint32_t seed = 500;
    for (double p : {0.01, 0.3, 1.0}) {
        const Inputs in = RandomRuns(3000, p, seed++);
        const std::vector<float> expected = reference::Samples(in.gain, in.range, in.sparse);
        for (const auto& [path, name] : Paths()) {
            ForcedPath forced(path);
            const std::string what = "short blocks, p=" + std::to_string(p) + " (" + name + ")";
            for (OutBuffer where : {OutBuffer::kOwn, OutBuffer::kGain, OutBuffer::kRange, OutBuffer::kSparse})
                ExpectSameBits(Render(in, lengths, where), expected, in, what);
        }
    }
    const Inputs held = Constant(33000, 10.0f, 0.98f, 1.0f);
    const std::vector<float> expected = reference::Samples(held.gain, held.range, held.sparse);
    for (const auto& [path, name] : Paths()) {
        ForcedPath forced(path);
        ExpectSameBits(Render(held, {1, 2}, OutBuffer::kOwn), expected, held, "held in blocks of 1, 2 (" + name + ")");
        ExpectSameBits(Render(held, {7, 8}, OutBuffer::kOwn), expected, held, "held in blocks of 7, 8 (" + name + ")");
    }
}

TEST(FastPath, EveryInputChangingOnEverySample) {
    // An envelope on Gain alone, then on all three, with distinct bits each sample.
    Inputs envelope = Constant(5000, 0.0f, 10.0f, 0.8f);
    Inputs all = envelope;
    for (size_t i = 0; i < envelope.size(); ++i) {
        const float t = static_cast<float>(i) / 5000.0f;
        envelope.gain[i] = 10.0f * (1.0f - t) + 1e-3f;
        all.gain[i] = envelope.gain[i];
        all.range[i] = 0.5f + 9.5f * t;
        all.sparse[i] = 0.05f + 1.5f * t;
    }
    ExpectModelSamples(envelope, "Gain envelope");
    ExpectModelSamples(all, "all three ramps");
}

TEST(FastPath, TellsInputsApartByTheirBits) {
    // Equal values with other bits (-0 and +0), and NaNs with other payloads or
    // signs, alternating at random: a cache keyed on values would keep a stale
    // sign of zero or a stale NaN payload.
    std::mt19937 random(7);
    std::bernoulli_distribution flip(0.2);
    const float zeros[2] = {0.0f, -0.0f};
    const float nans[3] = {kNaN, kNegativeNaN, kPayloadNaN};
    Inputs gain_zeros = Constant(4000, 0.0f, 10.0f, 7.0f), range_zeros = Constant(4000, 10.0f, 0.0f, 0.5f);
    Inputs sparse_zeros = Constant(4000, 10.0f, 10.0f, 0.0f), gain_nans = Constant(4000, kNaN, 10.0f, 0.5f);
    Inputs range_nans = Constant(4000, 10.0f, kNaN, 0.5f), sparse_nans = Constant(4000, 10.0f, 10.0f, kNaN);
    int z[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    for (size_t i = 0; i < 4000; ++i) {
        for (int& v : z) v = flip(random) ? 1 - v : v;
        for (int& v : n) v = flip(random) ? (v + 1) % 3 : v;
        gain_zeros.gain[i] = zeros[z[0]];
        range_zeros.range[i] = zeros[z[1]];
        sparse_zeros.sparse[i] = zeros[z[2]];
        gain_nans.gain[i] = nans[n[0]];
        range_nans.range[i] = nans[n[1]];
        sparse_nans.sparse[i] = nans[n[2]];
    }
    ExpectModelSamples(gain_zeros, "Gain +0/-0");
    ExpectModelSamples(range_zeros, "Range +0/-0");
    ExpectModelSamples(sparse_zeros, "Sparse +0/-0");
    ExpectModelSamples(gain_nans, "Gain NaNs");
    ExpectModelSamples(range_nans, "Range NaNs");
    ExpectModelSamples(sparse_nans, "Sparse NaNs");
}

TEST(FastPath, SparseValuesOneBitApartAcrossACellEdge) {
    // Pairs of Sparse floats one bit pattern apart whose core tangents lie in
    // other cells (one pair from an even pattern, one from an odd one), in
    // turn from block to block and within blocks: a memo matching on anything
    // less than every bit keeps the other's f.
    EnsureLookupTables();
    const auto core = [](uint32_t bits) {
        return FastTan(1.5707963705062866 * (1.0 - std::pow(2.0, -(static_cast<double>(FloatOf(bits)) * 10.0))));
    };
    std::vector<uint32_t> pairs[2];  // the lower pattern of each pair, by its parity
    const uint32_t from = BitsOf(0.05f), to = BitsOf(0.06f), step = (to - from) / 64;
    for (uint32_t start = from; start + step <= to; start += step) {
        uint32_t low = start, high = start + step;
        if (core(low) == core(high)) continue;
        while (high - low > 1) {
            const uint32_t mid = low + (high - low) / 2;
            (core(mid) == core(low) ? low : high) = mid;
        }
        pairs[low % 2].push_back(low);
    }
    ASSERT_FALSE(pairs[0].empty());
    ASSERT_FALSE(pairs[1].empty());
    Inputs in = Constant(6000, 10.0f, 10.0f, 0.0f);
    for (size_t i = 0; i < in.size(); ++i) {
        const uint32_t low = pairs[(i / 3000) % 2][0];
        const bool upper = ((i / 64) + (i % 1000 < 500 ? 0 : i)) % 2;
        in.sparse[i] = FloatOf(low + (upper ? 1 : 0));
    }
    ExpectModelSamples(in, "Sparse one bit apart");
}

TEST(FastPath, SettingsSteppingBetweenEachOther) {
    // Held settings changing every 64 samples, so that whole chunks hold one
    // setting, in an irregular order of three (a step sequencer): the memo
    // keeps the setting before the current one and must bring back only that.
    const float settings[][3] = {{10.0f, 10.0f, 7.0f}, {5.0f, 10.0f, 7.0f}, {10.0f, 0.98f, 0.3f}};
    std::mt19937 random(17);
    std::uniform_int_distribution<int> pick(0, 2);
    Inputs in;
    for (int step = 0; step < 150; ++step) {
        const auto& setting = settings[pick(random)];
        for (int j = 0; j < 64; ++j) {
            in.gain.push_back(setting[0]);
            in.range.push_back(setting[1]);
            in.sparse.push_back(setting[2]);
        }
    }
    ExpectModelSamples(in, "stepping settings");
}

TEST(FastPath, SettingsSteppingUnderAHeldSparse) {
    // Sparse held for thousands of samples while Gain and Range step to a
    // new pool value every 64 samples: each new held setting finds f and
    // the core tangent in the memo and computes h and w anew.
    std::mt19937 random(23);
    std::uniform_int_distribution<size_t> pick(0, EdgeValues().size() - 1);
    Inputs in;
    for (const float sparse : {7.0f, 0.3f, 0.05f, -0.3f, -0.0f}) {
        for (int step = 0; step < 60; ++step) {
            const float gain = EdgeValues()[pick(random)], range = EdgeValues()[pick(random)];
            for (int j = 0; j < 64; ++j) {
                in.gain.push_back(gain);
                in.range.push_back(range);
                in.sparse.push_back(sparse);
            }
        }
    }
    ExpectModelSamples(in, "settings stepping under a held Sparse");
}

TEST(FastPath, NewSettingsInTheArctangentCellOfTheLastOne) {
    // A held setting whose arctangent lands in the last one's cell under the
    // same Sparse reuses its w; these steps reach that reuse and each way it
    // must not apply: another Sparse with the same index, a return to the
    // setting before, a chunk in which an input changes, NaN and infinities.
    struct Step {
        float gain, range, sparse;
        int32_t samples;
    };
    const float nan = kNaN;
    const std::vector<std::pair<std::string, std::vector<Step>>> cases = {
        {"Gain stepping under Sparse 7 (past the last bound)",
         {{10.0f, 10.0f, 7.0f, 64}, {9.5f, 10.0f, 7.0f, 64}, {9.0f, 10.0f, 7.0f, 64}, {5.0f, 10.0f, 7.0f, 64}}},
        {"another Sparse, the same index (past the last bound, another f)",
         {{1.0f, 1e8f, 0.1f, 64}, {2.0f, 1e8f, 0.2f, 64}, {1.0f, 1e8f, 0.15f, 64}, {2.0f, 1e8f, 0.1f, 64},
          {1.0f, 1e8f, 0.2f, 64}}},
        {"small Gain steps in one cell, then across cells and back",
         {{0.5f, 1.0f, 0.4f, 64}, {0.50001f, 1.0f, 0.4f, 64}, {0.50002f, 1.0f, 0.4f, 64}, {0.9f, 1.0f, 0.4f, 64},
          {0.50003f, 1.0f, 0.4f, 64}}},
        {"two settings in turn, a third in the first one's cell",
         {{0.5f, 1.0f, 0.4f, 64}, {1.0f, 1.0f, 0.4f, 64}, {0.5f, 1.0f, 0.4f, 64}, {1.0f, 1.0f, 0.4f, 64},
          {0.50001f, 1.0f, 0.4f, 64}, {1.0f, 1.0f, 0.4f, 64}}},
        {"a changing chunk between held ones",
         {{10.0f, 10.0f, 7.0f, 64}, {9.0f, 10.0f, 7.0f, 20}, {8.0f, 10.0f, 7.0f, 44}, {7.0f, 10.0f, 7.0f, 64}}},
        {"NaN and infinite arguments",
         {{nan, 10.0f, 7.0f, 64}, {0.0f, 10.0f, 7.0f, 64}, {kInf, 10.0f, 7.0f, 64}, {10.0f, nan, 7.0f, 64},
          {10.0f, 10.0f, 7.0f, 64}, {-10.0f, 10.0f, 7.0f, 64}}},
    };
    for (const auto& [what, steps] : cases) {
        Inputs in;
        for (int round = 0; round < 3; ++round)
            for (const Step& step : steps)
                for (int32_t j = 0; j < step.samples; ++j) {
                    in.gain.push_back(step.gain);
                    in.range.push_back(step.range);
                    in.sparse.push_back(step.sparse);
                }
        ExpectModelSamples(in, what);
    }
}

TEST(FastPath, ObjectsOnOneThreadShareItsSequenceButNotTheirCaches) {
    // Two objects with other settings, processed alternately on one thread:
    // the draws interleave in call order, each object keeps its own layers.
    const Inputs a = RandomRuns(3000, 0.01, 11), b = RandomRuns(3000, 0.01, 12);
    const int32_t block = 100;
    Inputs merged;  // the samples in the order they draw
    for (size_t start = 0; start < a.size(); start += block) {
        for (const Inputs* in : {&a, &b}) {
            merged.gain.insert(merged.gain.end(), in->gain.begin() + start, in->gain.begin() + start + block);
            merged.range.insert(merged.range.end(), in->range.begin() + start, in->range.begin() + start + block);
            merged.sparse.insert(merged.sparse.end(), in->sparse.begin() + start, in->sparse.begin() + start + block);
        }
    }
    const std::vector<float> expected = reference::Samples(merged.gain, merged.range, merged.sparse);

    std::vector<float> out_a(a.size()), out_b(b.size());
    OnFreshThread([&] {
        auto library = PluginLibrary::Linked(&getModuleProperties, &makeModule);
        auto first = HostedModule::Create(*library), second = HostedModule::Create(*library);
        ASSERT_TRUE(first && second);
        Inputs work_a = a, work_b = b;
        for (HostedModule* hosted : {first.get(), second.get()}) {
            hosted->DescribePins();
            hosted->Open();
        }
        first->BindBuffer(CauchyNoise::kGain, work_a.gain.data());
        first->BindBuffer(CauchyNoise::kRange, work_a.range.data());
        first->BindBuffer(CauchyNoise::kSparse, work_a.sparse.data());
        first->BindBuffer(CauchyNoise::kOut, out_a.data());
        second->BindBuffer(CauchyNoise::kGain, work_b.gain.data());
        second->BindBuffer(CauchyNoise::kRange, work_b.range.data());
        second->BindBuffer(CauchyNoise::kSparse, work_b.sparse.data());
        second->BindBuffer(CauchyNoise::kOut, out_b.data());
        for (int32_t start = 0; start < static_cast<int32_t>(a.size()); start += block) {
            first->Process(start, block);
            second->Process(start, block);
        }
    });
    for (size_t i = 0; i < a.size(); ++i) {
        const size_t at = (i / block) * 2 * block + i % block;
        ASSERT_EQ(BitsOf(out_a[i]), BitsOf(expected[at])) << "first object, sample " << i;
        ASSERT_EQ(BitsOf(out_b[i]), BitsOf(expected[at + block])) << "second object, sample " << i;
    }
}

TEST(FastPath, OutOverlappingAnInputAtAShiftGivesTheSampleBySampleOrder) {
    // Out starts k samples after (or before) one input inside one buffer: each
    // sample reads its inputs after the samples before it were written, some
    // of which it reads back as an input. The model follows that order.
    const Inputs in = RandomRuns(600, 0.05, 21);
    const size_t n = in.size(), margin = 200;
    for (int input = 0; input < 3; ++input)
        for (int32_t k : {1, -1, 3, -16, 64, -65, 150}) {
            // One buffer: the shared input's samples at margin, out at margin + k;
            // the other two inputs in their own arrays.
            std::vector<float> memory(n + 2 * margin, 0.25f);
            Inputs work = in;
            std::vector<float>* shared = input == 0 ? &work.gain : input == 1 ? &work.range : &work.sparse;
            std::copy(shared->begin(), shared->end(), memory.begin() + margin);
            std::vector<float> expected_memory = memory;
            const auto pointers = [&](std::vector<float>& m, std::array<float*, 4>& p) {
                p = {work.gain.data(), work.range.data(), work.sparse.data(), nullptr};
                p[static_cast<size_t>(input)] = m.data() + margin;
                p[3] = m.data() + margin + k;
            };
            std::array<float*, 4> model;
            pointers(expected_memory, model);
            reference::Draws draws;
            for (size_t i = 0; i < n; ++i)
                model[3][i] = reference::Sample(model[0][i], model[1][i], model[2][i], draws.Next());

            for (const auto& [path, name] : Paths()) {
                ForcedPath forced(path);
                std::vector<float> actual_memory = memory;
                std::array<float*, 4> bound;
                pointers(actual_memory, bound);
                OnFreshThread([&] {
                    auto library = PluginLibrary::Linked(&getModuleProperties, &makeModule);
                    auto hosted = HostedModule::Create(*library);
                    ASSERT_TRUE(hosted);
                    hosted->DescribePins();
                    hosted->Open();
                    for (int32_t pin = 0; pin < 4; ++pin) hosted->BindBuffer(pin, bound[static_cast<size_t>(pin)]);
                    hosted->Process(0, static_cast<int32_t>(n));
                });
                for (size_t i = 0; i < memory.size(); ++i)
                    ASSERT_EQ(BitsOf(actual_memory[i]), BitsOf(expected_memory[i]))
                        << name << ", input " << input << " shift " << k << ", buffer position " << i;
            }
        }
}

TEST(FastPath, HeldBlockOfTwoWithOutOneSampleAfterAnInput) {
    // The memo holds the setting (a first block of it), then a block of 2
    // whose out starts one sample after an input: the first sample's output
    // is the second's input, so the held short path must not take it.
    const float setting[3] = {10.0f, 0.98f, 1.0f};
    for (int input = 0; input < 3; ++input) {
        for (const auto& [path, name] : Paths()) {
            ForcedPath forced(path);
            std::array<float, 3> shared = {setting[input], setting[input], 0.0f};
            std::array<float, 3> expected_shared = shared;
            std::array<std::array<float, 2>, 3> held;
            for (int i = 0; i < 3; ++i) held[static_cast<size_t>(i)] = {setting[i], setting[i]};
            float first = 0.0f;
            reference::Draws draws;
            reference::Sample(setting[0], setting[1], setting[2], draws.Next());
            for (size_t i = 0; i < 2; ++i) {
                float in[3] = {setting[0], setting[1], setting[2]};
                in[input] = expected_shared[i];
                expected_shared[i + 1] = reference::Sample(in[0], in[1], in[2], draws.Next());
            }
            OnFreshThread([&] {
                auto library = PluginLibrary::Linked(&getModuleProperties, &makeModule);
                auto hosted = HostedModule::Create(*library);
                ASSERT_TRUE(hosted);
                hosted->DescribePins();
                hosted->Open();
                for (int32_t pin = 0; pin < 3; ++pin) hosted->BindBuffer(pin, held[static_cast<size_t>(pin)].data());
                hosted->BindBuffer(3, &first);
                hosted->Process(0, 1);
                hosted->BindBuffer(input, shared.data());
                hosted->BindBuffer(3, shared.data() + 1);
                hosted->Process(0, 2);
            });
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(BitsOf(shared[i]), BitsOf(expected_shared[i])) << name << ", input " << input << ", sample " << i;
        }
    }
}

TEST(FastPath, EveryPathWorksWithTheStackAlignedTo4) {
    // A 32-bit Windows host may call the process entry with the stack at 4, 8
    // or 12 mod 16; AVX2 code spilling to aligned slots would fault there.
    if (!testhost::kStackOffsetCalls) GTEST_SKIP() << "only 32-bit Windows allows such calls";
    // The call places the stack as asked: the first argument's slot is the
    // stack pointer at the call.
    for (uint32_t offset : {0u, 4u, 8u, 12u}) {
        testhost::CallWithStackOffset(&RecordArgumentSlot, nullptr, 0, 0, offset);
        ASSERT_EQ(g_argument_slot % 16, offset);
    }
    const Inputs in = RandomRuns(3000, 0.05, 31);
    const std::vector<float> expected = reference::Samples(in.gain, in.range, in.sparse);
    for (const auto& [path, name] : Paths()) {
        ForcedPath forced(path);
        for (uint32_t offset : {0u, 4u, 8u, 12u}) {
            RenderRig rig = RigFor(in, {300}, OutBuffer::kOwn);
            rig.process = [offset](HostedModule& hosted, int32_t start, int32_t count) {
                testhost::CallWithStackOffset(hosted.record()->process, hosted.record()->object, start, count,
                                              offset);
            };
            const std::vector<float> out = Render(rig);
            ExpectSameBits(out, expected, in, name + ", stack at " + std::to_string(offset) + " mod 16");
        }
    }
}
