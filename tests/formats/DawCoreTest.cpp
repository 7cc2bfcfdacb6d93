// The DAW core (formats/daw) on its own, as every DAW format drives it: the
// controls as taken from a host, the level's factor and its 20 ms ramp, and
// the bad input a host can give (no activation, a rate of 0, null buffers).
// The expected samples come from NoiseGenerator itself.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "formats/daw/DawControls.h"
#include "formats/daw/DawNoise.h"
#include "formats/daw/DecibelFactor.h"
#include "formats/daw/LevelRamp.h"
#include "host/testhost/Bits.h"
#include "noise/NoiseGenerator.h"

namespace {

using krakle_daw::DawNoise;
using krakle_daw::Layout;

std::vector<float> Raw(float gain, float range, float sparse, int n, uint32_t state) {
    auto generator = std::make_unique<noise::NoiseGenerator>();
    generator->Start();
    std::vector<float> g(n, gain), r(n, range), s(n, sparse), out(n);
    generator->Render(g.data(), r.data(), s.data(), out.data(), n, state);
    return out;
}

// A mono core at seed 3, overs allowed (the raw samples scaled), at rate.
std::unique_ptr<DawNoise> Core(double rate, float level_db) {
    auto core = std::make_unique<DawNoise>(Layout::MONO);
    core->SetSampleRate(rate);
    core->SetControl(krakle_daw::CONTROL_SEED, 3.0f);
    core->SetControl(krakle_daw::CONTROL_OVERS, 1.0f);
    core->SetControl(krakle_daw::CONTROL_LEVEL, level_db);
    core->Activate();
    return core;
}

// Renders the next n samples in blocks of block (BeginBlock for each).
std::vector<float> Blocks(DawNoise& core, int n, int block) {
    std::vector<float> out(n);
    for (int done = 0; done < n; done += block) {
        core.BeginBlock();
        core.Render(out.data() + done, nullptr, static_cast<uint32_t>(std::min(block, n - done)));
    }
    return out;
}

TEST(DawCore, ControlsTakenFromAHost) {
    using namespace krakle_daw;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        uint32_t control;
        float value, taken;
    } cases[] = {
        {CONTROL_GAIN, 0.25f, 0.25f},       {CONTROL_GAIN, nan, 0.5f},          {CONTROL_GAIN, -1.0f, 0.0f},
        {CONTROL_GAIN, INFINITY, 1.0f},     {CONTROL_RANGE, -INFINITY, 0.0f},   {CONTROL_SPARSE, 7.0f, 1.5f},
        {CONTROL_SPARSE, nan, 0.4f},        {CONTROL_SEED, 1e9f, 16777216.0f},  {CONTROL_SEED, 500.0f, 500.0f},
        {CONTROL_SEED, -3.0f, 0.0f},        {CONTROL_LEVEL, -100.0f, -60.0f},   {CONTROL_LEVEL, 40.0f, 12.0f},
        {CONTROL_LEVEL, nan, 0.0f},         {CONTROL_FOLLOW, 0.5f, 0.0f},       {CONTROL_FOLLOW, 0.51f, 1.0f},
        {CONTROL_FOLLOW, nan, 1.0f},        {CONTROL_OVERS, nan, 0.0f},         {CONTROL_OVERS, INFINITY, 1.0f},
        {CONTROL_ENABLED, -INFINITY, 0.0f}, {CONTROL_ENABLED, nan, 1.0f},       {CONTROL_COUNT, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BitsOf(TakeControl(c.control, c.value)), BitsOf(c.taken)) << c.control << " " << c.value;
    }
    DawNoise core(Layout::STEREO);
    core.SetControl(CONTROL_COUNT, 5.0f);  // ignored
    EXPECT_EQ(core.GetControl(CONTROL_COUNT), 0.0f);
    for (uint32_t i = 0; i < CONTROL_COUNT; ++i) EXPECT_EQ(core.GetControl(i), kControlRanges[i].fallback) << i;
}

// A default that came through VST3's normalised form, in float or in double,
// is the default again; a value one float step of that form or more away is
// left alone, and so are the seed and the toggles.
TEST(DawCore, NormalisedDefaultsSnapBack) {
    using namespace krakle_daw;
    const struct {
        uint32_t control;
        float value, taken;
    } cases[] = {
        {CONTROL_LEVEL, -1.430511474609375e-06f, 0.0f},  // DPF's default of Level, through float
        {CONTROL_LEVEL, 7.105427357601002e-15f, 0.0f},   // 0 dB through double
        {CONTROL_LEVEL, 4.2e-6f, 0.0f},
        {CONTROL_LEVEL, -4.4e-6f, -4.4e-6f},
        {CONTROL_LEVEL, -6.0f, -6.0f},
        {CONTROL_SPARSE, 0.40000003576278687f, 0.4f},    // DPF's default of Sparse, through float
        {CONTROL_SPARSE, 0.40000012f, 0.40000012f},
        {CONTROL_GAIN, 0.50000006f, 0.5f},
        {CONTROL_RANGE, 0.4999999f, 0.4999999f},
        {CONTROL_SEED, 1e-9f, 1e-9f},
        {CONTROL_FOLLOW, 0.9999999f, 0.9999999f},
        {CONTROL_COUNT, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BitsOf(SnapNormalisedDefault(c.control, c.value)), BitsOf(c.taken)) << c.control << " " << c.value;
    }
}

// 10^(dB/20) within a few units in the last place of pow's over the whole
// control range, 0 dB exactly 1, +-20 dB a tenth and ten times.
TEST(DawCore, DecibelFactorIsPowWithoutPow) {
    double worst = 0.0;
    for (int i = -6000; i <= 1200; ++i) {
        const double db = i / 100.0;
        const double exact = std::pow(10.0, db / 20.0);
        worst = std::max(worst, std::fabs(krakle_daw::DecibelFactor(db) - exact) / exact);
    }
    EXPECT_LT(worst, 8.0 * std::numeric_limits<double>::epsilon());
    EXPECT_EQ(krakle_daw::DecibelFactor(0.0), 1.0);
    EXPECT_NEAR(krakle_daw::DecibelFactor(-20.0), 0.1, 1e-16);
    EXPECT_NEAR(krakle_daw::DecibelFactor(20.0), 10.0, 1e-14);
    EXPECT_EQ(krakle_daw::DecibelFactor(std::numeric_limits<double>::quiet_NaN()), 1.0);
}

// A new level moves the factor in a straight line over round(0.02 x rate)
// samples: sample k after the change is scaled by C + k (T - C) / L, from
// k = L on by T; a new target mid-ramp starts from the factor reached; the
// block size changes no bit; after activation the factor is at its target.
TEST(DawCore, LevelRampsOver20Milliseconds) {
    for (double rate : {8000.0, 44100.0, 48000.0, 768000.0}) {
        SCOPED_TRACE(rate);
        const int length = krakle_daw::LevelRamp::LengthFor(rate);
        EXPECT_EQ(length, static_cast<int>(std::lround(0.02 * rate)));
        const int n = 3 * length;
        const auto raw = Raw(0.5f, 0.5f, 0.4f, 64 + n, 3);
        auto core = Core(rate, -60.0f);
        const auto first = Blocks(*core, 64, 64);
        const double start = krakle_daw::DecibelFactor(-60.0);
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(BitsOf(first[i]), BitsOf(static_cast<float>(raw[i] * start))) << "activation: at its target";
        }
        core->SetControl(krakle_daw::CONTROL_LEVEL, 0.0f);
        const auto ramp = Blocks(*core, n, 64);
        const double step = (1.0 - start) / length;
        for (int k = 1; k <= n; ++k) {
            const double factor = k < length ? start + k * step : 1.0;
            ASSERT_EQ(BitsOf(ramp[k - 1]), BitsOf(static_cast<float>(static_cast<double>(raw[63 + k]) * factor)))
                << "k " << k;
        }
        // The same in blocks of 1 and in one block of everything.
        for (int block : {1, n}) {
            auto again = Core(rate, -60.0f);
            Blocks(*again, 64, 64);
            again->SetControl(krakle_daw::CONTROL_LEVEL, 0.0f);
            EXPECT_EQ(Blocks(*again, n, block), ramp) << "block " << block;
        }
    }
    // Mid-ramp, a new target: the line starts again from the factor reached.
    const int length = krakle_daw::LevelRamp::LengthFor(48000.0);
    const auto raw = Raw(0.5f, 0.5f, 0.4f, 1000 + 2 * length, 3);
    auto core = Core(48000.0, 0.0f);
    Blocks(*core, 1000, 1000);
    core->SetControl(krakle_daw::CONTROL_LEVEL, -20.0f);
    const auto down = Blocks(*core, 100, 100);
    const double low = krakle_daw::DecibelFactor(-20.0);
    const double reached = 1.0 + 100 * ((low - 1.0) / length);
    EXPECT_EQ(BitsOf(down[99]), BitsOf(static_cast<float>(static_cast<double>(raw[1099]) * reached)));
    core->SetControl(krakle_daw::CONTROL_LEVEL, 0.0f);
    const auto up = Blocks(*core, length, length);
    for (int k = 1; k < length; ++k) {
        const double factor = reached + k * ((1.0 - reached) / length);
        ASSERT_EQ(BitsOf(up[k - 1]), BitsOf(static_cast<float>(static_cast<double>(raw[1099 + k]) * factor))) << k;
    }
    EXPECT_EQ(BitsOf(up[length - 1]), BitsOf(raw[1099 + length]));
}

// What a host may get wrong: rendering before any activation or block start
// (the defaults, a fresh sequence), a sample rate of 0, negative or NaN (a
// ramp of one sample: the level jumps), null buffers and empty blocks
// (nothing written, nothing drawn), the per-sample entry on a controls core.
TEST(DawCore, SurvivesWhatAHostGetsWrong) {
    {
        DawNoise core(Layout::MONO);
        core.SetControl(krakle_daw::CONTROL_SEED, 1.0f);
        std::vector<float> out(256, -7.0f);
        core.Render(out.data(), nullptr, 256);  // no BeginBlock: a sequence of its own, the defaults
        for (float x : out) EXPECT_LE(std::fabs(x), 1.0f);
        core.Render(nullptr, nullptr, 256);
        core.Render(out.data(), out.data(), 0);
        core.RenderPerSample(nullptr, nullptr, nullptr, nullptr, 64);
    }
    for (double rate : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), 1e300}) {
        SCOPED_TRACE(rate);
        EXPECT_GE(krakle_daw::LevelRamp::LengthFor(rate), 1);
        EXPECT_LE(krakle_daw::LevelRamp::LengthFor(rate), 16777216);
    }
    auto core = Core(0.0, 0.0f);
    Blocks(*core, 64, 64);
    core->SetControl(krakle_daw::CONTROL_LEVEL, -20.0f);
    const auto jumped = Blocks(*core, 64, 64);
    const auto raw = Raw(0.5f, 0.5f, 0.4f, 128, 3);
    const double factor = krakle_daw::DecibelFactor(-20.0);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(BitsOf(jumped[i]), BitsOf(static_cast<float>(raw[64 + i] * factor)));
    // Null outputs draw nothing: the next block goes on where the last left off.
    auto skipped = Core(48000.0, 0.0f);
    skipped->BeginBlock();
    skipped->Render(nullptr, nullptr, 500);
    EXPECT_EQ(Blocks(*skipped, 128, 128), raw);
}

}  // namespace
