// The LV2 shared object driven through its one export, as a host drives it:
// seeds, unconnected ports, NaN controls, empty blocks, in-place buffers,
// level, limit and bypass, the stereo pair, the timeline.
// The expected samples come from NoiseGenerator itself.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "formats/daw/DecibelFactor.h"
#include "noise/NoiseGenerator.h"
#include "host/testhost/Bits.h"

namespace {

constexpr uint32_t kGain = 0, kRange = 1, kSparse = 2, kOut = 3, kSeed = 4, kLevel = 5, kLatency = 6, kOutRight = 7;
// The ports after them: the controls plug-in has no out_r before them.
constexpr uint32_t kControlsPosition = 7, kControlsFollow = 8, kControlsEnabled = 9, kControlsOvers = 10;
constexpr uint32_t kStereoPosition = 8, kStereoFollow = 9, kStereoEnabled = 10, kStereoOvers = 11;
constexpr const char* kPerSample = "urn:krakle:lv2:krakle";
constexpr const char* kControls = "urn:krakle:lv2:krakle-controls";
constexpr const char* kStereo = "urn:krakle:lv2:krakle-stereo";

const LV2_Descriptor* Find(const char* uri) {
    static void* library = dlopen(KRAKLE_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    for (uint32_t i = 0; entry && entry(i); ++i) {
        if (std::strcmp(entry(i)->URI, uri) == 0) return entry(i);
    }
    return nullptr;
}

// A host's urid:map: URIs numbered from 1 in the order first asked for.
LV2_URID MapUri(LV2_URID_Map_Handle handle, const char* uri) {
    auto* uris = static_cast<std::vector<std::string>*>(handle);
    for (size_t i = 0; i < uris->size(); ++i) {
        if ((*uris)[i] == uri) return static_cast<LV2_URID>(i + 1);
    }
    uris->push_back(uri);
    return static_cast<LV2_URID>(uris->size());
}

std::vector<std::string> g_uris;
LV2_URID_Map g_map = {&g_uris, MapUri};
const LV2_Feature g_map_feature = {LV2_URID__map, &g_map};
const LV2_Feature* const g_features[] = {&g_map_feature, nullptr};

// One instance with its own port storage; ports start unconnected.
class Plugin {
public:
    explicit Plugin(const char* uri, const LV2_Feature* const* features = nullptr, double rate = 48000.0)
        : m_descriptor(Find(uri)) {
        EXPECT_NE(m_descriptor, nullptr) << uri;
        if (m_descriptor) m_handle = m_descriptor->instantiate(m_descriptor, rate, "", features);
        EXPECT_NE(m_handle, nullptr);
    }
    ~Plugin() {
        if (m_handle) m_descriptor->cleanup(m_handle);
    }
    void Connect(uint32_t port, void* data) { m_descriptor->connect_port(m_handle, port, data); }
    void Activate() { m_descriptor->activate(m_handle); }
    void Run(uint32_t n) { m_descriptor->run(m_handle, n); }

private:
    const LV2_Descriptor* m_descriptor;
    LV2_Handle m_handle = nullptr;
};

// What NoiseGenerator gives for constant inputs from state.
std::vector<float> Expected(float gain, float range, float sparse, int n, uint32_t state) {
    auto generator = std::make_unique<noise::NoiseGenerator>();
    generator->Start();
    std::vector<float> g(n, gain), r(n, range), s(n, sparse), out(n);
    generator->Render(g.data(), r.data(), s.data(), out.data(), n, state);
    return out;
}

std::vector<uint32_t> PatternsOf(const std::vector<float>& samples) {
    std::vector<uint32_t> bits;
    for (float x : samples) bits.push_back(BitsOf(x));
    return bits;
}

std::vector<uint32_t> Span(const std::vector<float>& samples, size_t from, size_t count) {
    return PatternsOf(std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(from),
                                         samples.begin() + static_cast<std::ptrdiff_t>(from + count)));
}

// Renders n samples of the controls plug-in with seed, at 0 dB and with
// overs allowed (the raw samples); gain, range, sparse are connected unless null.
std::vector<float> RenderControls(const float* gain, const float* range, const float* sparse,
                                  float seed, int n) {
    Plugin plugin(kControls);
    std::vector<float> out(n);
    float level = 0.0f, overs = 1.0f;
    plugin.Connect(kGain, const_cast<float*>(gain));
    plugin.Connect(kRange, const_cast<float*>(range));
    plugin.Connect(kSparse, const_cast<float*>(sparse));
    plugin.Connect(kSeed, &seed);
    plugin.Connect(kLevel, &level);
    plugin.Connect(kControlsOvers, &overs);
    plugin.Connect(kOut, out.data());
    plugin.Activate();
    plugin.Run(static_cast<uint32_t>(n));
    return out;
}

TEST(Lv2Library, ExportsThreePluginsAndNothingPastThem) {
    EXPECT_NE(Find(kPerSample), nullptr) << dlerror();
    EXPECT_NE(Find(kControls), nullptr);
    EXPECT_NE(Find(kStereo), nullptr);
    void* library = dlopen(KRAKLE_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(3), nullptr);
    EXPECT_EQ(entry(0xFFFFFFFFu), nullptr);
    dlclose(library);
    // The latency port says 0 at every run, even one with nothing to render.
    for (const char* uri : {kControls, kStereo}) {
        Plugin plugin(uri);
        float latency = -1.0f;
        plugin.Connect(kLatency, &latency);
        plugin.Activate();
        plugin.Run(0);
        EXPECT_EQ(latency, 0.0f) << uri;
    }
}

// Controls plug-in, 1000 samples (several internal chunks) against the
// generator: values out of range (infinities too) are clamped to the
// declared range, NaN and unconnected controls take the defaults, seeds
// outside 1..16777216 are clamped.
TEST(Lv2Library, ControlValuesAndSeeds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct Case {
        const char* what;
        float gain, range, sparse;
        bool connected;
        float seed;
        float expected_gain, expected_range, expected_sparse;
        uint32_t expected_state;
    } cases[] = {
        {"in range", 0.3f, 0.8f, 0.9f, true, 1.0f, 0.3f, 0.8f, 0.9f, 1},
        {"the module's levels: clamped", 10.0f, 10.0f, 7.0f, true, 5.0f, 1.0f, 1.0f, 1.5f, 5},
        {"below the range, infinite: clamped", -0.5f, -INFINITY, INFINITY, true, 5.0f, 0.0f, 0.0f, 1.5f, 5},
        {"NaN controls", nan, nan, nan, true, 1.0f, 0.5f, 0.5f, 0.4f, 1},
        {"unconnected controls", 0, 0, 0, false, 1.0f, 0.5f, 0.5f, 0.4f, 1},
        {"fractional seed", 0.3f, 0.8f, 0.9f, true, 2.9f, 0.3f, 0.8f, 0.9f, 2},
        {"seed too large", 0.3f, 0.8f, 0.9f, true, 1e20f, 0.3f, 0.8f, 0.9f, 16777216},
        {"infinite seed", 0.3f, 0.8f, 0.9f, true, INFINITY, 0.3f, 0.8f, 0.9f, 16777216},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = c.connected ? RenderControls(&c.gain, &c.range, &c.sparse, c.seed, 1000)
                                     : RenderControls(nullptr, nullptr, nullptr, c.seed, 1000);
        EXPECT_EQ(PatternsOf(out), PatternsOf(Expected(c.expected_gain, c.expected_range, c.expected_sparse,
                                               1000, c.expected_state)));
    }
}

TEST(Lv2Library, SeedZeroGivesEveryInstanceItsOwnSequence) {
    const float gain = 0.5f, range = 0.5f, sparse = 0.05f;  // dense noise: no zeros
    const auto seed1 = RenderControls(&gain, &range, &sparse, 1.0f, 512);
    std::vector<std::vector<float>> renders;
    for (float seed : {0.0f, 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        renders.push_back(RenderControls(&gain, &range, &sparse, seed, 512));
        EXPECT_NE(PatternsOf(renders.back()), PatternsOf(seed1));
    }
    for (size_t i = 0; i < renders.size(); ++i) {
        for (size_t j = i + 1; j < renders.size(); ++j) EXPECT_NE(PatternsOf(renders[i]), PatternsOf(renders[j]));
    }
    // An unconnected seed counts as 0 too.
    Plugin plugin(kControls);
    std::vector<float> out(512);
    plugin.Connect(kGain, const_cast<float*>(&gain));
    plugin.Connect(kRange, const_cast<float*>(&range));
    plugin.Connect(kSparse, const_cast<float*>(&sparse));
    plugin.Connect(kOut, out.data());
    plugin.Activate();
    plugin.Run(512);
    EXPECT_NE(PatternsOf(out), PatternsOf(seed1));
}

// The seed is read at every run: a new value restarts the sequence at the
// start of that block, the same value (or one truncating to it) goes on
// with it; seed 0 mid-run gives a sequence of the instance's own; activating
// restarts the sequence with the seed then set.
TEST(Lv2Library, SeedChangeRestartsTheSequenceAtTheNextBlock) {
    const float gain = 0.5f, range = 0.5f, sparse = 0.05f;
    for (const char* uri : {kPerSample, kControls}) {
        SCOPED_TRACE(uri);
        const bool per_sample = std::strcmp(uri, kPerSample) == 0;
        std::vector<float> g(300, gain), r(300, range), sp(300, sparse);
        float g_control = gain, r_control = range, sp_control = sparse;
        float seed = 5.0f;
        Plugin plugin(uri);
        plugin.Connect(kGain, per_sample ? g.data() : &g_control);
        plugin.Connect(kRange, per_sample ? r.data() : &r_control);
        plugin.Connect(kSparse, per_sample ? sp.data() : &sp_control);
        plugin.Connect(kSeed, &seed);
        auto block = [&](uint32_t n) {
            std::vector<float> out(n);
            plugin.Connect(kOut, out.data());
            plugin.Run(n);
            return PatternsOf(out);
        };
        plugin.Activate();
        EXPECT_EQ(block(100), PatternsOf(Expected(gain, range, sparse, 100, 5)));
        seed = 7.0f;
        const auto seven = PatternsOf(Expected(gain, range, sparse, 300, 7));
        EXPECT_EQ(block(100), std::vector<uint32_t>(seven.begin(), seven.begin() + 100));
        seed = 7.6f;  // still seed 7: the sequence goes on
        EXPECT_EQ(block(200), std::vector<uint32_t>(seven.begin() + 100, seven.end()));
        seed = 0.0f;
        const auto own = block(100);
        EXPECT_NE(own, std::vector<uint32_t>(seven.begin(), seven.begin() + 100));
        EXPECT_NE(own, PatternsOf(Expected(gain, range, sparse, 100, 5)));
        seed = 5.0f;
        EXPECT_EQ(block(100), PatternsOf(Expected(gain, range, sparse, 100, 5)));
        plugin.Activate();
        EXPECT_EQ(block(100), PatternsOf(Expected(gain, range, sparse, 100, 5)));
    }
}

// Level and limit of the DAW plug-ins, held from activation (no ramp). At
// 0 dB with overs allowed the samples are the raw ones, bit for bit; the
// level scales them (rounded once, from double); without overs they are held
// within +-1; unconnected, NaN or out-of-range level and overs take 0 dB
// (clamped: -60 to +12) and off. Old sessions' "limit" is gone: index 6 is
// the latency output, which the plug-in writes and never reads. The
// per-sample plug-in has no such ports: connecting indices 5 to 7 changes nothing.
TEST(Lv2Library, LevelAndLimit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr int n = 100000;  // the extreme draws come once in 16384 samples
    const struct Case {
        const char* what;
        float gain, range, sparse;
        bool connected;  // level and overs
        float level, overs;
        double db;  // the level in effect
        bool limited;
        bool beyond;  // some scaled sample lies beyond +-1
    } cases[] = {
        {"0 dB, overs: raw", 1.0f, 1.0f, 1.3f, true, 0.0f, 1.0f, 0.0, false, true},
        {"no overs holds peaks of +-9", 1.0f, 1.0f, 1.3f, true, 0.0f, 0.0f, 0.0, true, true},
        {"unconnected: 0 dB, limited", 1.0f, 1.0f, 1.3f, false, 0, 0, 0.0, true, true},
        {"NaN: 0 dB, limited", 1.0f, 1.0f, 1.3f, true, nan, nan, 0.0, true, true},
        {"-6 dB", 0.5f, 0.8f, 1.0f, true, -6.0f, 0.0f, -6.0, true, false},
        {"+12 dB, overs", 0.5f, 0.8f, 1.0f, true, 12.0f, 1.0f, 12.0, false, true},
        {"+12 dB, limited", 0.5f, 0.8f, 1.0f, true, 12.0f, 0.0f, 12.0, true, true},
        {"+40 dB clamps to +12", 0.5f, 0.8f, 1.0f, true, 40.0f, 1.0f, 12.0, false, true},
        {"-inf dB clamps to -60", 1.0f, 1.0f, 1.3f, true, -INFINITY, 1.0f, -60.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float gain = c.gain, range = c.range, sparse = c.sparse, seed = 3.0f, level = c.level, overs = c.overs;
        float latency = -1.0f;
        std::vector<float> out(n);
        Plugin plugin(kControls);
        plugin.Connect(kGain, &gain);
        plugin.Connect(kRange, &range);
        plugin.Connect(kSparse, &sparse);
        plugin.Connect(kSeed, &seed);
        plugin.Connect(kLevel, c.connected ? &level : nullptr);
        plugin.Connect(kControlsOvers, c.connected ? &overs : nullptr);
        plugin.Connect(kLatency, &latency);
        plugin.Connect(kOut, out.data());
        plugin.Activate();
        plugin.Run(n);
        std::vector<float> expected = Expected(c.gain, c.range, c.sparse, n, 3);
        const double factor = krakle_daw::DecibelFactor(c.db);
        bool beyond = false;
        for (float& x : expected) {
            x = static_cast<float>(static_cast<double>(x) * factor);
            beyond = beyond || !(std::fabs(x) <= 1.0f);
            if (c.limited) x = x > 1.0f ? 1.0f : x < -1.0f ? -1.0f : std::isnan(x) ? 0.0f : x;
        }
        EXPECT_EQ(PatternsOf(out), PatternsOf(expected));
        EXPECT_EQ(beyond, c.beyond);
        EXPECT_EQ(latency, 0.0f);
    }
    // The per-sample plug-in ignores ports past its fifth.
    std::vector<float> in(n, 1.0f), sparse(n, 1.3f), raw(n), out(n);
    float seed = 3.0f, level = -20.0f, latency = 1.0f;
    for (std::vector<float>* target : {&raw, &out}) {
        Plugin plugin(kPerSample);
        plugin.Connect(kGain, in.data());
        plugin.Connect(kRange, in.data());
        plugin.Connect(kSparse, sparse.data());
        plugin.Connect(kSeed, &seed);
        if (target == &out) {
            plugin.Connect(kLevel, &level);
            plugin.Connect(kLatency, &latency);
            plugin.Connect(kOutRight, raw.data());  // would overwrite raw if taken
        } else {
            plugin.Connect(kLevel, nullptr);
        }
        plugin.Connect(kOut, target->data());
        plugin.Activate();
        plugin.Run(n);
    }
    EXPECT_EQ(PatternsOf(out), PatternsOf(Expected(1.0f, 1.0f, 1.3f, n, 3)));
    EXPECT_EQ(PatternsOf(raw), PatternsOf(out));
    EXPECT_EQ(latency, 1.0f);
}

// The host's bypass (lv2:enabled) in both DAW plug-ins: 0 fades the output
// to silence over 20 ms (960 samples at 48 kHz), then exact zeros while the
// sequence moves on as if drawn; 1 fades back in from there. A bypass set
// before activation starts silent. Unconnected or NaN: enabled.
TEST(Lv2Library, BypassFadesAndKeepsTheSequence) {
    for (const char* uri : {kControls, kStereo}) {
        SCOPED_TRACE(uri);
        const bool stereo = std::strcmp(uri, kStereo) == 0;
        float gain = 0.5f, range = 0.5f, sparse = 0.1f, seed = 3.0f, enabled = 1.0f;
        Plugin plugin(uri);
        plugin.Connect(kGain, &gain);
        plugin.Connect(kRange, &range);
        plugin.Connect(kSparse, &sparse);
        plugin.Connect(kSeed, &seed);
        plugin.Connect(stereo ? kStereoEnabled : kControlsEnabled, &enabled);
        std::vector<float> out;
        auto block = [&](uint32_t count) {
            std::vector<float> l(count), r(count);
            plugin.Connect(kOut, l.data());
            if (stereo) plugin.Connect(kOutRight, r.data());
            plugin.Run(count);
            out.insert(out.end(), l.begin(), l.end());
        };
        plugin.Activate();
        block(512);
        enabled = 0.0f;
        block(512);
        block(2048);
        enabled = 1.0f;
        block(2048);
        const auto raw = Expected(gain, range, sparse, 512 * 10, 3);
        EXPECT_EQ(Span(out, 0, 512), Span(raw, 0, 512));
        // Fading out: sample k after the change scaled by 1 - k/960, silence from k = 960.
        for (int k = 1; k <= 1200; ++k) {
            const float expected = k < 960 ? static_cast<float>(static_cast<double>(raw[511 + k]) * (1.0 + k * ((0.0 - 1.0) / 960)))
                                           : 0.0f;
            ASSERT_EQ(BitsOf(out[511 + k]), BitsOf(expected)) << "k " << k;
        }
        EXPECT_EQ(Span(out, 1500, 3072 - 1500), PatternsOf(std::vector<float>(3072 - 1500, 0.0f)));
        // Fading in, on the sequence as it would have been.
        for (int k = 1; k <= 1200; ++k) {
            const double factor = k < 960 ? k * (1.0 / 960) : 1.0;
            ASSERT_EQ(BitsOf(out[3071 + k]), BitsOf(static_cast<float>(static_cast<double>(raw[3071 + k]) * factor)))
                << "k " << k;
        }
        EXPECT_EQ(Span(out, 4400, 720), Span(raw, 4400, 720));
        // Bypassed at activation: silent from the first sample.
        enabled = 0.0f;
        out.clear();
        plugin.Activate();
        block(64);
        EXPECT_EQ(PatternsOf(out), PatternsOf(std::vector<float>(64, 0.0f)));
    }
}

// What a host may get wrong: run before activate (the seed's sequence from
// its start, as after activation), a sample rate of 0 or NaN (the level
// jumps instead of gliding), a null buffer for an output.
TEST(Lv2Library, RunBeforeActivateAndBadRates) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double rate : {0.0, nan, -1.0}) {
        SCOPED_TRACE(rate);
        float gain = 0.5f, range = 0.5f, sparse = 0.1f, seed = 3.0f, level = 0.0f;
        Plugin plugin(kStereo, nullptr, rate);
        plugin.Connect(kGain, &gain);
        plugin.Connect(kRange, &range);
        plugin.Connect(kSparse, &sparse);
        plugin.Connect(kSeed, &seed);
        plugin.Connect(kLevel, &level);
        std::vector<float> out(256), more(256);
        plugin.Connect(kOut, out.data());
        plugin.Connect(kOutRight, nullptr);
        plugin.Run(256);  // never activated
        const auto raw = Expected(gain, range, sparse, 512, 3);
        EXPECT_EQ(PatternsOf(out), Span(raw, 0, 256));
        level = -20.0f;
        plugin.Connect(kOut, more.data());
        plugin.Run(256);
        const double factor = krakle_daw::DecibelFactor(-20.0);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(BitsOf(more[i]), BitsOf(static_cast<float>(static_cast<double>(raw[256 + i]) * factor))) << i;
        }
    }
}

// Stereo: Out L is the mono plug-in's sequence at the same seed, Out R a
// second one, repeatable for the seed and uncorrelated with the left; a seed
// change restarts both; an unconnected Out R leaves Out L as it is.
TEST(Lv2Library, StereoPairFromOneSeed) {
    constexpr int n = 48000;
    float gain = 0.5f, range = 0.5f, sparse = 0.1f, level = 0.0f, overs = 1.0f;
    auto connect_controls = [&](Plugin& plugin, float* seed) {
        plugin.Connect(kGain, &gain);
        plugin.Connect(kRange, &range);
        plugin.Connect(kSparse, &sparse);
        plugin.Connect(kSeed, seed);
        plugin.Connect(kLevel, &level);
        plugin.Connect(kStereoOvers, &overs);
    };
    auto render = [&](float seed, bool right_connected, std::vector<float>& left, std::vector<float>& right) {
        left.assign(n, 0.0f);
        right.assign(n, -5.0f);
        Plugin plugin(kStereo);
        connect_controls(plugin, &seed);
        plugin.Connect(kOut, left.data());
        plugin.Connect(kOutRight, right_connected ? right.data() : nullptr);
        plugin.Activate();
        plugin.Run(1000);
        plugin.Connect(kOut, left.data() + 1000);
        if (right_connected) plugin.Connect(kOutRight, right.data() + 1000);
        plugin.Run(n - 1000);
    };
    std::vector<float> left, right, left2, right2, left_alone, unused;
    render(4.0f, true, left, right);
    EXPECT_EQ(PatternsOf(left), PatternsOf(Expected(gain, range, sparse, n, 4)));
    render(4.0f, true, left2, right2);
    EXPECT_EQ(PatternsOf(right2), PatternsOf(right));
    render(4.0f, false, left_alone, unused);
    EXPECT_EQ(PatternsOf(left_alone), PatternsOf(left));
    EXPECT_EQ(PatternsOf(unused), PatternsOf(std::vector<float>(n, -5.0f)));
    render(5.0f, true, left2, right2);
    EXPECT_NE(PatternsOf(right2), PatternsOf(right));
    // Correlation of the two channels: about 1/sqrt(n) for independent noise.
    double lr = 0, ll = 0, rr = 0;
    for (int i = 0; i < n; ++i) {
        lr += static_cast<double>(left[i]) * right[i];
        ll += static_cast<double>(left[i]) * left[i];
        rr += static_cast<double>(right[i]) * right[i];
    }
    EXPECT_LT(std::fabs(lr / std::sqrt(ll * rr)), 0.03);
    // Nor a shifted copy: the right channel is no lag of the left.
    const auto left_bits = PatternsOf(left);
    const auto right_bits = PatternsOf(right);
    EXPECT_EQ(std::search(left_bits.begin(), left_bits.end(), right_bits.begin(), right_bits.begin() + 64),
              left_bits.end());
    // A seed change mid-run restarts both channels.
    {
        float seed = 9.0f;
        std::vector<float> l(200), r(200);
        Plugin plugin(kStereo);
        connect_controls(plugin, &seed);
        plugin.Connect(kOut, l.data());
        plugin.Connect(kOutRight, r.data());
        plugin.Activate();
        plugin.Run(100);
        seed = 4.0f;
        plugin.Connect(kOut, l.data() + 100);
        plugin.Connect(kOutRight, r.data() + 100);
        plugin.Run(100);
        EXPECT_EQ(PatternsOf(std::vector<float>(l.begin() + 100, l.end())), PatternsOf(std::vector<float>(left.begin(), left.begin() + 100)));
        EXPECT_EQ(PatternsOf(std::vector<float>(r.begin() + 100, r.end())), PatternsOf(std::vector<float>(right.begin(), right.begin() + 100)));
    }
}

// Per-sample plug-in: empty blocks and an unconnected Out write and draw
// nothing; unconnected inputs take the defaults; an index past the last
// port is ignored; Out on an input's buffer gives what separate buffers give.
TEST(Lv2Library, PerSampleOddConnections) {
    constexpr int n = 700;
    float seed = 1.0f;
    std::vector<float> gain(n), range(n), sparse(n);
    for (int i = 0; i < n; ++i) {
        gain[i] = 1.0f + 0.01f * static_cast<float>(i % 50);
        range[i] = 2.0f;
        sparse[i] = 0.1f + 0.002f * static_cast<float>(i);
    }
    std::vector<float> separate(n);
    {
        Plugin plugin(kPerSample);
        plugin.Connect(kGain, gain.data());
        plugin.Connect(kRange, range.data());
        plugin.Connect(kSparse, sparse.data());
        plugin.Connect(kSeed, &seed);
        plugin.Connect(99, &seed);
        plugin.Activate();
        plugin.Run(n);  // Out unconnected: nothing to write, no draw
        std::vector<float> guarded(n + 2, -123.0f);
        plugin.Connect(kOut, guarded.data() + 1);
        plugin.Run(0);
        EXPECT_EQ(PatternsOf(guarded), PatternsOf(std::vector<float>(n + 2, -123.0f)));
        plugin.Run(n);
        EXPECT_EQ(BitsOf(guarded[0]), BitsOf(-123.0f));
        EXPECT_EQ(BitsOf(guarded[n + 1]), BitsOf(-123.0f));
        separate.assign(guarded.begin() + 1, guarded.end() - 1);
    }
    {
        auto generator = std::make_unique<noise::NoiseGenerator>();
        generator->Start();
        std::vector<float> expected(n);
        uint32_t state = 1;
        generator->Render(gain.data(), range.data(), sparse.data(), expected.data(), n, state);
        EXPECT_EQ(PatternsOf(separate), PatternsOf(expected));
    }
    {
        Plugin plugin(kPerSample);
        std::vector<float> in_place = sparse;
        plugin.Connect(kGain, gain.data());
        plugin.Connect(kRange, range.data());
        plugin.Connect(kSparse, in_place.data());
        plugin.Connect(kOut, in_place.data());
        plugin.Connect(kSeed, &seed);
        plugin.Activate();
        plugin.Run(n);
        EXPECT_EQ(PatternsOf(in_place), PatternsOf(separate));
    }
    {
        Plugin plugin(kPerSample);
        std::vector<float> out(n);
        plugin.Connect(kOut, out.data());
        plugin.Connect(kSeed, &seed);
        plugin.Activate();
        plugin.Run(n);
        EXPECT_EQ(PatternsOf(out), PatternsOf(Expected(0.5f, 0.5f, 0.4f, n, 1)));
    }
}

// A transport message as a host writes it into the position port: a
// sequence of time:Position objects, each at a sample of the block.
class Transport {
public:
    struct Position {
        int64_t offset;  // sample of the block
        int64_t frame;
        float speed;
    };
    Transport() { Write({}); }
    void Write(const std::vector<Position>& positions) {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &g_map);
        lv2_atom_forge_set_buffer(&forge, m_buffer, sizeof m_buffer);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        const LV2_URID position = g_map.map(g_map.handle, LV2_TIME__Position);
        for (const Position& p : positions) {
            lv2_atom_forge_frame_time(&forge, p.offset);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object(&forge, &object, 0, position);
            lv2_atom_forge_key(&forge, g_map.map(g_map.handle, LV2_TIME__frame));
            lv2_atom_forge_long(&forge, p.frame);
            lv2_atom_forge_key(&forge, g_map.map(g_map.handle, LV2_TIME__speed));
            lv2_atom_forge_float(&forge, p.speed);
            lv2_atom_forge_pop(&forge, &object);
        }
        lv2_atom_forge_pop(&forge, &sequence);
    }
    void* data() { return m_buffer; }

private:
    alignas(8) uint8_t m_buffer[4096];
};

// A controls or stereo instance on the transport: seed, follow and the
// position port connected; Block renders one block after writing positions.
class Timeline {
public:
    Timeline(const char* uri, float seed, float follow = 1.0f,
             const LV2_Feature* const* features = g_features)
        : m_plugin(uri, features), m_stereo(std::strcmp(uri, kStereo) == 0), m_seed(seed), m_follow(follow) {
        m_plugin.Connect(kGain, &m_gain);
        m_plugin.Connect(kRange, &m_range);
        m_plugin.Connect(kSparse, &m_sparse);
        m_plugin.Connect(kSeed, &m_seed);
        m_plugin.Connect(kLevel, &m_level);
        m_plugin.Connect(m_stereo ? kStereoOvers : kControlsOvers, &m_overs);
        m_plugin.Connect(m_stereo ? kStereoPosition : kControlsPosition, m_transport.data());
        m_plugin.Connect(m_stereo ? kStereoFollow : kControlsFollow, &m_follow);
        m_plugin.Activate();
    }
    // Appends n samples to left (and right, stereo).
    void Block(uint32_t n, const std::vector<Transport::Position>& positions = {}) {
        m_transport.Write(positions);
        std::vector<float> l(n), r(n);
        m_plugin.Connect(kOut, l.data());
        if (m_stereo) m_plugin.Connect(kOutRight, r.data());
        m_plugin.Run(n);
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
    }
    // Seed and follow as the next block reads them.
    void Set(float seed, float follow) {
        m_seed = seed;
        m_follow = follow;
    }
    std::vector<float> left, right;

private:
    Plugin m_plugin;
    bool m_stereo;
    float m_gain = 0.5f, m_range = 0.5f, m_sparse = 0.1f, m_seed, m_level = 0.0f, m_overs = 1.0f, m_follow;
    Transport m_transport;
};

// With a seed and follow on, the sample at timeline frame F is the same
// whenever the host's transport places it there: a render from frame 0, one
// that idled first and then located into the middle (mid-block, and far
// into the sequence), and a loop back all agree from the locate on, bit for
// bit, in both DAW plug-ins and both stereo channels.
TEST(Lv2Library, TimelineFramesGiveTheSameSamples) {
    for (const char* uri : {kControls, kStereo}) {
        SCOPED_TRACE(uri);
        const bool stereo = std::strcmp(uri, kStereo) == 0;
        Timeline reference(uri, 3.0f);
        reference.Block(512, {{0, 0, 1.0f}});
        for (int i = 0; i < 9; ++i) reference.Block(512);
        EXPECT_EQ(Span(reference.left, 0, 5120), PatternsOf(Expected(0.5f, 0.5f, 0.1f, 5120, 3)));

        Timeline located(uri, 3.0f);
        for (int i = 0; i < 3; ++i) located.Block(512);  // idling before the transport starts
        located.Block(512, {{100, 2000, 1.0f}});
        located.Block(512);
        EXPECT_NE(Span(located.left, 1536, 100), Span(reference.left, 1900, 100));
        EXPECT_EQ(Span(located.left, 1536 + 100, 924), Span(reference.left, 2000, 924));
        if (stereo) {
            EXPECT_EQ(Span(located.right, 1536 + 100, 924), Span(reference.right, 2000, 924));
        }

        Timeline looped(uri, 3.0f);
        looped.Block(512, {{0, 0, 1.0f}});
        looped.Block(512, {{0, 1000, 1.0f}, {256, 200, 1.0f}});  // two events in one block
        EXPECT_EQ(Span(looped.left, 512, 256), Span(reference.left, 1000, 256));
        EXPECT_EQ(Span(looped.left, 768, 256), Span(reference.left, 200, 256));
        if (stereo) {
            EXPECT_EQ(Span(looped.right, 768, 256), Span(reference.right, 200, 256));
        }
    }
    // Far into the sequence: the jump equals drawing every sample before it.
    Timeline far(kControls, 3.0f);
    far.Block(64, {{0, 1000003, 1.0f}});
    EXPECT_EQ(Span(far.left, 0, 64), Span(Expected(0.5f, 0.5f, 0.1f, 1000003 + 64, 3), 1000003, 64));
}

// Where the timeline does not act: a stopped transport repeating its frame
// (the noise must not loop one block), follow off, seed 0, a host without
// urid:map. Each runs on as if no position had come.
TEST(Lv2Library, TimelineIgnoredWhenItMustBe) {
    const auto free_run = PatternsOf(Expected(0.5f, 0.5f, 0.1f, 1024, 3));
    {
        Timeline stopped(kControls, 3.0f);
        stopped.Block(512, {{0, 700, 0.0f}});
        stopped.Block(512, {{0, 700, 0.0f}});
        EXPECT_EQ(PatternsOf(stopped.left), free_run);
    }
    {
        Timeline off(kControls, 3.0f, 0.0f);
        off.Block(512, {{0, 700, 1.0f}});
        off.Block(512, {{10, 0, 1.0f}});
        EXPECT_EQ(PatternsOf(off.left), free_run);
    }
    {
        Timeline no_map(kStereo, 3.0f, 1.0f, nullptr);
        no_map.Block(512, {{0, 700, 1.0f}});
        no_map.Block(512, {{10, 0, 1.0f}});
        EXPECT_EQ(PatternsOf(no_map.left), free_run);
    }
    {
        Timeline own(kControls, 0.0f);
        own.Block(512, {{0, 0, 1.0f}});
        own.Block(512, {{0, 0, 1.0f}});
        EXPECT_NE(Span(own.left, 0, 512), Span(own.left, 512, 512));
    }
}

// While the transport rolls, the timeline frame counts on between messages:
// a new seed, or follow switched on, takes the sequence to that frame at the
// next block, as a locate there would (the host sends nothing new while it
// plays on). After a stopped message no frame is known: a new seed starts
// from its own state, and the next rolling message places it.
TEST(Lv2Library, TimelineTakesNewSettingsInPlace) {
    for (const char* uri : {kControls, kStereo}) {
        SCOPED_TRACE(uri);
        const bool stereo = std::strcmp(uri, kStereo) == 0;
        Timeline reference(uri, 3.0f);
        reference.Block(512, {{0, 5000, 1.0f}});
        for (int i = 0; i < 3; ++i) reference.Block(512);

        Timeline reseeded(uri, 2.0f);
        reseeded.Block(512, {{0, 5000, 1.0f}});
        reseeded.Block(512);
        reseeded.Set(3.0f, 1.0f);
        reseeded.Block(512);
        reseeded.Block(512);
        EXPECT_NE(Span(reseeded.left, 0, 1024), Span(reference.left, 0, 1024));
        EXPECT_EQ(Span(reseeded.left, 1024, 1024), Span(reference.left, 1024, 1024));
        if (stereo) {
            EXPECT_EQ(Span(reseeded.right, 1024, 1024), Span(reference.right, 1024, 1024));
        }

        Timeline switched_on(uri, 3.0f, 0.0f);
        switched_on.Block(512, {{0, 5000, 1.0f}});
        switched_on.Block(512);
        switched_on.Set(3.0f, 1.0f);
        switched_on.Block(512);
        EXPECT_EQ(Span(switched_on.left, 0, 1024), PatternsOf(Expected(0.5f, 0.5f, 0.1f, 1024, 3)));
        EXPECT_EQ(Span(switched_on.left, 1024, 512), Span(reference.left, 1024, 512));
    }
    const auto seed3 = PatternsOf(Expected(0.5f, 0.5f, 0.1f, 512, 3));
    Timeline stopped(kControls, 2.0f);
    stopped.Block(512, {{0, 5000, 1.0f}});
    stopped.Block(512, {{0, 5512, 0.0f}});
    stopped.Set(3.0f, 1.0f);
    stopped.Block(512);
    EXPECT_EQ(Span(stopped.left, 1024, 512), seed3);
    // Unchanged settings leave a rolling sequence alone (no relocation at every block).
    Timeline steady(kControls, 3.0f);
    steady.Block(512, {{0, 0, 1.0f}});
    for (int i = 0; i < 3; ++i) steady.Block(512);
    EXPECT_EQ(PatternsOf(steady.left), PatternsOf(Expected(0.5f, 0.5f, 0.1f, 2048, 3)));
}

}  // namespace
