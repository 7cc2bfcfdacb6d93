// The noise module: its pins, its Open, and its samples to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "host/testhost/Bits.h"
#include "host/testhost/FreshThread.h"
#include "noise/CauchyNoise.h"
#include "model/ReferenceNoise.h"
#include "tests/support/ContractRecorder.h"
#include "tests/support/RecordingHost.h"

namespace {

// Runs CauchyNoise through its ModuleRecord and compares the output with printed figures, with the
// reference model bit for bit, or with the formula of the distribution. NoiseRig opens a module
// against a RecordingHost, points its pin members at buffers and calls process. Each sample takes
// one draw from a random sequence that is kept per thread and starts alike on every new thread. A
// test that compares with the model therefore does its processing on a fresh thread, which
// OnFreshThread and Constant arrange, and counts the draws taken before the sample it looks at.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An opened CauchyNoise whose pin members point at buffers of its own.
class NoiseRig {
public:
    explicit NoiseRig(intptr_t pin_count = 4) {
        host.pin_count = pin_count;
        module = new CauchyNoise(RecordingHost::callback(), host.handle());
        module->GetRecord()->dispatcher(module->GetRecord(), MOD_OPEN, 0, 0, nullptr, 0.0f);
    }
    // The rig does not delete the module; it ends the module's use with MOD_CLOSE and touches the
    // pointer no more.
    ~NoiseRig() { module->GetRecord()->dispatcher(module->GetRecord(), MOD_CLOSE, 0, 0, nullptr, 0.0f); }

    // Points pin at buffer through the member the pin's description names.
    void Bind(int32_t pin, float* buffer) {
        PinProperties p{};
        ASSERT_TRUE(module->GetPinProperties(pin, &p));
        // Stores the buffer's address, not samples: value_address is the place of the module's own
        // float pointer.
        std::memcpy(p.value_address, &buffer, sizeof buffer);
    }
    void Process(int32_t start, int32_t count) {
        ModuleRecord* record = module->GetRecord();
        record->process(record->object, start, count);
    }
    // Out for per-sample inputs, processed in one call on the calling thread.
    std::vector<float> Run(std::vector<float> gain, std::vector<float> range, std::vector<float> sparse) {
        // -123 marks samples that process failed to write. The input vectors belong to this call,
        // so the pins must be bound again before the next Process. All three inputs need gain's
        // length, which sets the count.
        std::vector<float> out(gain.size(), -123.0f);
        Bind(CauchyNoise::kGain, gain.data());
        Bind(CauchyNoise::kRange, range.data());
        Bind(CauchyNoise::kSparse, sparse.data());
        Bind(CauchyNoise::kOut, out.data());
        Process(0, static_cast<int32_t>(out.size()));
        return out;
    }

    RecordingHost host;
    CauchyNoise* module;
};

// Out for constant inputs over n samples, from a fresh thread's first draw.
std::vector<float> Constant(float gain, float range, float sparse, size_t n) {
    std::vector<float> out;
    OnFreshThread([&] {
        // Rig and run share the new thread, so the first sample takes the sequence's first draw.
        // out is read as soon as OnFreshThread is back, which has to mean the thread is done.
        NoiseRig rig;
        out = rig.Run(std::vector<float>(n, gain), std::vector<float>(n, range), std::vector<float>(n, sparse));
    });
    return out;
}

std::vector<float> ReferenceConstant(float gain, float range, float sparse, size_t n) {
    return reference::Samples(std::vector<float>(n, gain), std::vector<float>(n, range),
                              std::vector<float>(n, sparse));
}

// Positions in a fresh sequence where the draw is 0 and where it is 32767.
struct Extremes {
    size_t lowest;
    size_t highest;
};
Extremes FindExtremeDraws() {
    reference::Draws draws;
    Extremes e{SIZE_MAX, SIZE_MAX};
    // Takes one draw per index, so i is also the sample's position in a fresh-thread run. SIZE_MAX
    // means not found yet, and the loop ends only once both values have turned up.
    for (size_t i = 0; e.lowest == SIZE_MAX || e.highest == SIZE_MAX; ++i) {
        const int32_t k = draws.Next();
        if (k == 0 && e.lowest == SIZE_MAX) e.lowest = i;
        if (k == 32767 && e.highest == SIZE_MAX) e.highest = i;
    }
    return e;
}

}  // namespace

TEST(NoisePins, DescribesItsFourPinsAndWritesNothingElse) {
    CauchyNoise module(nullptr, nullptr);
    struct Expected {
        const char* name;
        int32_t direction;
        const char* default_text;
        const char* extra_text;
    };
    const Expected expected[] = {{"Gain", 0, "10", nullptr},
                                 {"Range", 0, "10", nullptr},
                                 {"Sparse", 0, "7", "15,0,15,0"},
                                 {"Out", 1, nullptr, nullptr}};
    const char* const untouched = "host's";
    for (int32_t i = 0; i < 4; ++i) {
        PinProperties p;
        // The fill makes a stray write show. default_text and extra_text then get a real string,
        // because EXPECT_STREQ reads through them and the fill is no valid pointer.
        std::memset(&p, 0x5C, sizeof p);
        p.default_text = untouched;
        p.extra_text = untouched;
        const PinProperties before = p;
        ASSERT_TRUE(module.GetPinProperties(i, &p));
        EXPECT_STREQ(p.name, expected[i].name);
        EXPECT_EQ(p.direction, expected[i].direction);
        EXPECT_EQ(p.datatype, DT_FSAMPLE);
        EXPECT_STREQ(p.default_text, expected[i].default_text ? expected[i].default_text : untouched);
        EXPECT_STREQ(p.extra_text, expected[i].extra_text ? expected[i].extra_text : untouched);
        EXPECT_EQ(p.flags, before.flags);
        EXPECT_EQ(p.reserved, before.reserved);
        EXPECT_NE(p.value_address, nullptr);
    }
    // 4 is the first index past the pins. A refused index must leave the whole struct as it was,
    // which memcmp checks byte by byte.
    for (int32_t index : {4, 5, -1, INT32_MIN}) {
        PinProperties p;
        std::memset(&p, 0x5C, sizeof p);
        const PinProperties before = p;
        EXPECT_FALSE(module.GetPinProperties(index, &p));
        EXPECT_EQ(0, std::memcmp(&p, &before, sizeof p));
    }
}

TEST(NoiseOpen, SelectsItsRoutineSetsUpPinsAndReportsOutStreaming) {
    RecordingHost host;
    host.pin_count = 4;
    host.clock = 4321;
    auto* module = new CauchyNoise(RecordingHost::callback(), host.handle());
    ModuleRecord* record = module->GetRecord();
    record->dispatcher(record, MOD_OPEN, 0, 0, nullptr, 0.0f);
    // The order is part of the check: the routine is chosen before the pins are set up, and the
    // clock is read just before the status report, which carries it in pointer.
    const std::vector<int32_t> expected = {HOST_SET_PROCESS_FUNCTION, HOST_GET_PIN_COUNT,
                                           HOST_GET_SAMPLE_CLOCK, HOST_SET_PIN_STATUS};
    EXPECT_EQ(host.opcodes(), expected);
    EXPECT_EQ(host.calls[0].process_at_call, record->process);
    const RecordedCall& status = host.calls[3];
    EXPECT_EQ(status.index, 3);
    EXPECT_EQ(status.value, STATUS_STREAMING);
    EXPECT_EQ(status.pointer, 4321u);
    EXPECT_EQ(module->GetPinCount(), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(module->GetPin(i)->IsBound());
    record->dispatcher(record, MOD_CLOSE, 0, 0, nullptr, 0.0f);
}

TEST(NoiseOpen, WithFewerThanFourPinsSkipsTheStatusReportAndStillProcesses) {
    ContractRecorder contracts;
    // Out is pin 3, so these counts all lack it and neither the clock nor the status call is made;
    // processing works on the bound members and needs no pin objects.
    for (intptr_t pin_count : {0, 1, 3, -1}) {
        OnFreshThread([&] {
            NoiseRig rig(pin_count);
            EXPECT_EQ(rig.host.opcodes(), (std::vector<int32_t>{HOST_SET_PROCESS_FUNCTION, HOST_GET_PIN_COUNT}));
            const std::vector<float> out = rig.Run({10, 10}, {10, 10}, {7, 7});
            EXPECT_EQ(BitsOf(out[0]), BitsOf(reference::Sample(10, 10, 7, 41)));
        });
    }
    // Only the negative count is a broken contract.
    EXPECT_EQ(contracts.expressions(), std::vector<std::string>{"pin_count >= 0"});
}

TEST(NoiseSamples, FirstFourAtTheDefaultSettings) {
    const std::vector<float> out = Constant(10, 10, 7, 4);
    const double expected[] = {-0.009725335, 0.000007875940, -0.00005598637, 0.00005674355};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], expected[i], std::fabs(expected[i]) * 1e-6) << i;
}

TEST(NoiseSamples, RandomSequenceStartsAtOneOnEveryThreadAndSkipsEmptyCalls) {
    std::vector<float> a, b;
    std::thread first([&] {
        NoiseRig rig;
        rig.Process(0, 0);  // draws nothing
        rig.Process(0, -5);
        a = rig.Run({10, 10, 10, 10}, {10, 10, 10, 10}, {7, 7, 7, 7});
    });
    std::thread second([&] {
        NoiseRig rig;
        b = rig.Run({10, 10, 10, 10}, {10, 10, 10, 10}, {7, 7, 7, 7});
    });
    first.join();
    second.join();
    const std::vector<float> expected = ReferenceConstant(10, 10, 7, 4);
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
    reference::Draws draws;
    const int32_t first_draws[] = {41, 18467, 6334, 26500, 19169, 15724};
    for (int32_t k : first_draws) EXPECT_EQ(draws.Next(), k);
}

TEST(NoiseSamples, ObjectsOnOneThreadShareItsSequence) {
    OnFreshThread([] {
        NoiseRig one, two;
        const std::vector<float> a = one.Run({10, 10}, {10, 10}, {7, 7});
        // The state belongs to the thread, not the object: two goes on with the third draw, where
        // one stopped after two.
        const std::vector<float> b = two.Run({10, 10}, {10, 10}, {7, 7});
        const std::vector<float> expected = ReferenceConstant(10, 10, 7, 4);
        EXPECT_EQ(a[0], expected[0]);
        EXPECT_EQ(a[1], expected[1]);
        EXPECT_EQ(b[0], expected[2]);
        EXPECT_EQ(b[1], expected[3]);
    });
}

TEST(NoiseSamples, ExtremeDrawsReachTheBoundsTheSettingsGive) {
    const Extremes at = FindExtremeDraws();
    const size_t n = std::max(at.lowest, at.highest) + 1;
    struct Case {
        float gain, range, sparse;
        double lowest, highest, tolerance;
    };
    // The bound moves in steps, not in proportion to Range: at Gain 10 and Sparse 7, Range 1
    // reaches 10 exactly as Range 10 does, while 0.98 stops at 4.979874. Sparse shifts it too, to
    // 9.763690 at 0.05 and 10.136243 at 1.
    const Case cases[] = {
        {10, 10, 7, -10.0, 10.0, 0.0},
        {10, 1, 7, -10.0, 10.0, 0.0},
        {10, 0.98f, 7, -4.979874, 4.979874, 1e-5},
        {10, 10, 0.05f, -9.763690, 9.763690, 1e-5},
        {10, 10, 1.0f, -10.136243, 10.136243, 1e-5},
    };
    for (const Case& c : cases) {
        const std::vector<float> out = Constant(c.gain, c.range, c.sparse, n);
        EXPECT_NEAR(out[at.lowest], c.lowest, c.tolerance) << c.range << " " << c.sparse;
        EXPECT_NEAR(out[at.highest], c.highest, c.tolerance) << c.range << " " << c.sparse;
        EXPECT_EQ(*std::min_element(out.begin(), out.end()), out[at.lowest]);
        EXPECT_EQ(*std::max_element(out.begin(), out.end()), out[at.highest]);
    }
}

TEST(NoiseSamples, SettingsThatGiveSilence) {
    struct Case {
        float gain, range, sparse;
    };
    // Silence for a tiny Sparse comes from the tangent table: with f = 1 - 2^(-10 Sparse), 0.0001
    // gives f pi/2 of about 0.00109, below the first edge at 0.00157, so the core tangent is 0.
    const Case cases[] = {
        {0, 10, 7}, {0, -10, 7}, {0, 0, 0.5f},       // Gain 0, any Range
        {-10, 10, 7}, {-3, 0.5f, 0.4f},              // negative Gain, positive Range
        {10, 0, 7}, {10, -10, 7}, {10, -0.0f, 0.4f}, // positive Gain, Range 0 or below
        {10, 10, -0.5f}, {10, 10, -7},               // negative Sparse
        {10, 10, 0.0f}, {10, 10, -0.0f}, {10, 10, 0.0001f}, {10, 10, -0.0001f}, {10, 10, kNaN},
        {0, 0, 0.0f}, {kNaN, 10, 0.0f}, {kInf, 10, 0.0001f},  // no core tangent: silence
    };
    for (const Case& c : cases) {
        const std::vector<float> out = Constant(c.gain, c.range, c.sparse, 2000);
        // Accepts -0 too; the loop at the end is the one that insists on +0.
        for (float y : out) ASSERT_EQ(y, 0.0f) << c.gain << " " << c.range << " " << c.sparse;
    }
    // Where the core tangent is 0 the sample is +0 exactly, not NaN.
    for (float y : Constant(10, 10, 0.0f, 100)) ASSERT_EQ(BitsOf(y), 0u);
}

TEST(NoiseSamples, SilenceStillDrawsSoTheSequenceStaysInStep) {
    OnFreshThread([] {
        NoiseRig rig;
        rig.Run({10, 10, 10}, {10, 10, 10}, {0.0f, kNaN, 0.0001f});
        const std::vector<float> out = rig.Run({10}, {10}, {7});
        // The three silent samples took draws 0 to 2, so this one matches index 3 of the model's
        // run.
        EXPECT_EQ(out[0], ReferenceConstant(10, 10, 7, 4)[3]);
    });
}

TEST(NoiseSamples, NegativeGainAndRangeInvertEverySign) {
    const std::vector<float> positive = Constant(10, 10, 0.4f, 5000);
    const std::vector<float> negative = Constant(-10, -10, 0.4f, 5000);
    // With h = Gain / tan(f pi/2), negating both leaves Range / h unchanged and flips only the
    // sign of h, which scales the sample. With just one of them negative the output is silent, as
    // tested above.
    for (size_t i = 0; i < positive.size(); ++i) ASSERT_EQ(negative[i], -positive[i]) << i;
}

TEST(NoiseSamples, SparseFromThePlateauUpGivesTheSamplesOfSeven) {
    const std::vector<float> seven = Constant(10, 10, 7, 3000);
    for (float sparse : {1.4287683f, 1.5f, 3.0f, 5.4f, 100.0f, kInf})
        EXPECT_EQ(Constant(10, 10, sparse, 3000), seven) << sparse;
    // 1.2 lies below the plateau; without this check a module that ignored Sparse would pass.
    EXPECT_NE(Constant(10, 10, 1.2f, 3000), seven);
}

TEST(NoiseSamples, MatchTheModelToTheBitOverSweeps) {
    // A grid of settings, every one for a short run, changing per sample.
    const float gains[] = {10, 1, 0.5f, 0, -0.0f, -2, 100, 1e-20f, kInf, -kInf, kNaN};
    const float ranges[] = {10, 0.98f, 1, 0.01f, 0, -10, 1e6f, kInf, kNaN};
    // 0.00015 and 0.0002 lie just past the point where the core tangent leaves 0: f pi/2 is about
    // 0.00163 for 0.00015, against the edge at 0.00157.
    const float sparses[] = {7, 0.05f, 0.1f, 0.4f, 1.0f, 1.4287683f, 0.0002f, 0.00015f, -0.01f, 30, -kInf, kNaN};
    std::vector<float> gain, range, sparse;
    for (float g : gains)
        for (float r : ranges)
            for (float s : sparses)
                for (int i = 0; i < 8; ++i) {
                    gain.push_back(g);
                    range.push_back(r);
                    sparse.push_back(s);
                }
    // And smooth sweeps of each input with the others at their defaults.
    for (int i = 0; i < 20000; ++i) {
        // Runs from 0 to just under 1: Gain and Range go from -20 to 20 and Sparse from -0.5 to
        // 2.5, crossing zero and the plateau's start.
        const float t = i / 20000.0f;
        gain.insert(gain.end(), {t * 40 - 20, 10, 10});
        range.insert(range.end(), {10, t * 40 - 20, 10});
        sparse.insert(sparse.end(), {7, 7, t * 3 - 0.5f});
    }
    std::vector<float> out;
    // One call for the lot: draw i belongs to sample i, so the model has to see the inputs in the
    // same order.
    OnFreshThread([&] { out = NoiseRig().Run(gain, range, sparse); });
    const std::vector<float> expected = reference::Samples(gain, range, sparse);
    ASSERT_EQ(out.size(), expected.size());
    // Compares bits, because the inputs include NaN and infinities and a NaN never compares equal
    // to itself.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(BitsOf(out[i]), BitsOf(expected[i]))
            << "sample " << i << " gain " << gain[i] << " range " << range[i] << " sparse " << sparse[i];
}

TEST(NoiseSamples, ProcessesFromTheStartOffsetAndInPlace) {
    const size_t n = 64;
    const std::vector<float> expected = ReferenceConstant(3, 5, 0.4f, n);
    // Start offset: only [start, start + count) is written.
    OnFreshThread([&] {
        NoiseRig rig;
        std::vector<float> gain(n + 20, 3), range(n + 20, 5), sparse(n + 20, 0.4f), out(n + 20, 99.0f);
        rig.Bind(CauchyNoise::kGain, gain.data());
        rig.Bind(CauchyNoise::kRange, range.data());
        rig.Bind(CauchyNoise::kSparse, sparse.data());
        rig.Bind(CauchyNoise::kOut, out.data());
        rig.Process(10, 30);
        // The first call wrote 10 to 39; this one writes 34 samples, 40 to 73, and carries on with
        // the sequence, so out[i] matches expected[i - 10].
        rig.Process(40, static_cast<int32_t>(n) - 30);
        for (size_t i = 0; i < out.size(); ++i) {
            if (i < 10 || i >= 10 + n) ASSERT_EQ(out[i], 99.0f) << i;
            else ASSERT_EQ(BitsOf(out[i]), BitsOf(expected[i - 10])) << i;
        }
    });
    // Out sharing each input's buffer gives the same samples.
    for (int32_t shared : {CauchyNoise::kGain, CauchyNoise::kRange, CauchyNoise::kSparse}) {
        OnFreshThread([&] {
            NoiseRig rig;
            std::vector<float> gain(n, 3), range(n, 5), sparse(n, 0.4f);
            // Indexed by pin number, so the order has to follow kGain, kRange, kSparse.
            std::vector<float>* inputs[] = {&gain, &range, &sparse};
            rig.Bind(CauchyNoise::kGain, gain.data());
            rig.Bind(CauchyNoise::kRange, range.data());
            rig.Bind(CauchyNoise::kSparse, sparse.data());
            rig.Bind(CauchyNoise::kOut, inputs[shared]->data());
            // Gives the expected samples only if all three inputs of a sample are read before its
            // Out is written.
            rig.Process(0, static_cast<int32_t>(n));
            for (size_t i = 0; i < n; ++i) ASSERT_EQ(BitsOf((*inputs[shared])[i]), BitsOf(expected[i])) << i;
        });
    }
}

TEST(NoiseSamples, FollowTheTruncatedCauchyDistribution) {
    // Moderate Sparse: the empirical distribution function stays close to
    // 1/2 + atan(y/h) / (2 atan(Range/h)) with h = Gain / tan(f pi/2).
    const float gain = 10, range = 10;
    for (float sparse : {0.2f, 0.4f}) {
        const size_t n = 32768 * 8;
        std::vector<float> out = Constant(gain, range, sparse, n);
        std::sort(out.begin(), out.end());
        const double f = 1.0 - std::pow(2.0, -10.0 * sparse);
        // At Sparse 0.2, f is 0.75, tan(67.5 degrees) is about 2.414 and h about 4.142, so norm
        // comes to about 2.356.
        const double h = gain / std::tan(f * 3.14159265358979323846 / 2);
        // The unscaled area between -Range and Range; dividing by it makes the ideal curve run
        // from 0 to 1 over that span.
        const double norm = 2 * std::atan(range / h);
        double worst = 0;
        for (double y = -range; y <= range; y += range / 50) {
            const double empirical =
                static_cast<double>(std::upper_bound(out.begin(), out.end(), static_cast<float>(y)) - out.begin()) / n;
            const double ideal = 0.5 + std::atan(y / h) / norm;
            worst = std::max(worst, std::fabs(empirical - ideal));
        }
        EXPECT_LT(worst, 0.01) << "sparse " << sparse;
    }
}
