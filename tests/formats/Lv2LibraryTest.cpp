// The LV2 shared object driven through its one export, as a host drives it:
// seeds, unconnected ports, NaN controls, empty blocks, in-place buffers.
// The expected samples come from NoiseGenerator itself.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "noise/NoiseGenerator.h"
#include "host/testhost/Bits.h"

namespace {

constexpr uint32_t kGain = 0, kRange = 1, kSparse = 2, kOut = 3, kSeed = 4;
constexpr const char* kPerSample = "urn:krakle:lv2:krakle";
constexpr const char* kControls = "urn:krakle:lv2:krakle-controls";

const LV2_Descriptor* Find(const char* uri) {
    static void* library = dlopen(KRAKLE_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    for (uint32_t i = 0; entry && entry(i); ++i) {
        if (std::strcmp(entry(i)->URI, uri) == 0) return entry(i);
    }
    return nullptr;
}

// One instance with its own port storage; ports start unconnected.
class Plugin {
public:
    explicit Plugin(const char* uri) : m_descriptor(Find(uri)) {
        EXPECT_NE(m_descriptor, nullptr) << uri;
        if (m_descriptor) m_handle = m_descriptor->instantiate(m_descriptor, 48000.0, "", nullptr);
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

// Renders n samples of the controls plug-in with seed; gain, range, sparse
// are connected unless null.
std::vector<float> RenderControls(const float* gain, const float* range, const float* sparse,
                                  float seed, int n) {
    Plugin plugin(kControls);
    std::vector<float> out(n);
    plugin.Connect(kGain, const_cast<float*>(gain));
    plugin.Connect(kRange, const_cast<float*>(range));
    plugin.Connect(kSparse, const_cast<float*>(sparse));
    plugin.Connect(kSeed, &seed);
    plugin.Connect(kOut, out.data());
    plugin.Activate();
    plugin.Run(static_cast<uint32_t>(n));
    return out;
}

TEST(Lv2Library, ExportsBothPluginsAndNothingPastThem) {
    EXPECT_NE(Find(kPerSample), nullptr) << dlerror();
    EXPECT_NE(Find(kControls), nullptr);
    void* library = dlopen(KRAKLE_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(2), nullptr);
    EXPECT_EQ(entry(0xFFFFFFFFu), nullptr);
    dlclose(library);
}

// Controls plug-in, 1000 samples (several internal chunks) against the
// generator: values in and out of range pass through, NaN and unconnected
// controls take the defaults, seeds outside 1..16777216 are clamped.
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
        {"the module's levels", 10.0f, 10.0f, 7.0f, true, 5.0f, 10.0f, 10.0f, 7.0f, 5},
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

// The seed is read at the first run after activation; activating again
// restarts the sequence with the seed then set.
TEST(Lv2Library, ActivationRestartsTheSequence) {
    const float gain = 0.5f, range = 0.5f, sparse = 0.05f;
    float seed = 5.0f;
    std::vector<float> first(100), second(200), restarted(200);
    Plugin plugin(kControls);
    plugin.Connect(kGain, const_cast<float*>(&gain));
    plugin.Connect(kRange, const_cast<float*>(&range));
    plugin.Connect(kSparse, const_cast<float*>(&sparse));
    plugin.Connect(kSeed, &seed);
    plugin.Connect(kOut, first.data());
    plugin.Activate();
    plugin.Run(100);
    seed = 7.0f;  // no effect before the next activation
    plugin.Connect(kOut, second.data());
    plugin.Run(200);
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(PatternsOf(first), PatternsOf(Expected(gain, range, sparse, 300, 5)));
    plugin.Connect(kOut, restarted.data());
    plugin.Activate();
    plugin.Run(200);
    EXPECT_EQ(PatternsOf(restarted), PatternsOf(Expected(gain, range, sparse, 200, 7)));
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

}  // namespace
