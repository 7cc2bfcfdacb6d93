// Each instruction set's kernels, stage by stage, against the plain routine,
// bit for bit: the held-input test, chunks of every length with each
// combination of held inputs (their stage values broadcast), and a held
// setting's sample for every draw.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "noise/LookupTables.h"
#include "noise/NoiseConstants.h"
#include "noise/kernels/NoiseKernels.h"
#include "noise/PlainNoise.h"
#include "noise/platform/RandomSource.h"
#include "noise/RenderPath.h"
#include "noise/math/SparseCurve.h"
#include "host/testhost/Bits.h"
#include "tests/fastpath/EdgeValues.h"
#include "tests/fastpath/EveryKernelSet.h"

namespace {

using noise::kHalfPi;

// The plain steps for one setting.
struct Setting {
    double f, core, h, w;
    Setting(float gain, float range, float sparse) {
        f = noise::SparseCurve(static_cast<double>(sparse) * noise::kSparseScale);
        core = FastTan(kHalfPi * f);
        h = static_cast<double>(gain) / core;
        w = AngleScale(FastAtan(static_cast<double>(range) / h), f);
    }
    static double AngleScale(double a, double f) { return (a / (kHalfPi * f)) * f; }
};


struct KernelStages : ::testing::Test {
    static void SetUpTestSuite() { EnsureLookupTables(); }
};

}  // namespace

// One sample of one input changed, at every position of chunks of every
// length, to a value that differs in its bits only: -0 for +0, another NaN
// payload. The arrays hold exactly count samples, so that a read past the
// chunk shows under the address sanitizer.
TEST_F(KernelStages, HeldInputsSeeEverySampleOfTheChunk) {
    const float firsts[] = {0.0f, std::numeric_limits<float>::quiet_NaN(), 7.0f};
    const float changed[] = {-0.0f, FloatOf(0x7FC00001u), std::nextafter(7.0f, 8.0f)};
    const int32_t bit_of[] = {noise::kGainHeld, noise::kRangeHeld, noise::kSparseHeld};
    const int32_t all = noise::kGainHeld | noise::kRangeHeld | noise::kSparseHeld;
    for (const noise::NoiseKernels* kernels : EveryKernelSet())
        for (int v = 0; v < 3; ++v)
            for (int32_t count = 1; count <= noise::kChunkLanes; ++count) {
                std::vector<float> inputs[3];
                for (auto& in : inputs) in.assign(static_cast<size_t>(count), firsts[v]);
                const auto held = [&] {
                    return kernels->held_inputs(inputs[0].data(), inputs[1].data(), inputs[2].data(), count);
                };
                ASSERT_EQ(held(), all) << kernels->name << " count " << count;
                for (int input = 0; input < 3; ++input)
                    for (int32_t at = 1; at < count; ++at) {
                        inputs[input][static_cast<size_t>(at)] = changed[v];
                        ASSERT_EQ(held(), all & ~bit_of[input])
                            << kernels->name << " input " << input << " count " << count << " changed at " << at;
                        inputs[input][static_cast<size_t>(at)] = firsts[v];
                    }
            }
}

TEST_F(KernelStages, ChunksWithEveryCombinationOfHeldInputsAreThePlainRoutine) {
    std::mt19937 random(5);
    std::uniform_int_distribution<size_t> pick(0, EdgeValues().size() - 1);
    std::uniform_int_distribution<int32_t> length(1, noise::kChunkLanes);
    std::uniform_real_distribution<float> smooth(0.02f, 1.6f);
    for (const noise::NoiseKernels* kernels : EveryKernelSet())
        for (int held = 0; held < 8; ++held)
            for (int trial = 0; trial < 300; ++trial) {
                const bool sparse_held = held & 1, gain_held = held & 2, range_held = held & 4;
                const int32_t count = length(random);
                const int32_t lanes = (count + noise::kLaneGroup - 1) / noise::kLaneGroup * noise::kLaneGroup;
                // Half the trials draw from the special values, half from ordinary ones.
                const auto value = [&] { return trial % 2 ? EdgeValues()[pick(random)] : smooth(random) * 7.0f; };
                float g0 = value(), r0 = value(), s0 = value();
                std::vector<float> gain(lanes), range(lanes), sparse(lanes);
                for (int32_t j = 0; j < lanes; ++j) {
                    gain[j] = j >= count ? gain[count - 1] : gain_held ? g0 : value();
                    range[j] = j >= count ? range[count - 1] : range_held ? r0 : value();
                    sparse[j] = j >= count ? sparse[count - 1] : sparse_held ? s0 : value();
                }
                std::vector<double> f(lanes);
                for (int32_t j = 0; j < lanes; ++j) f[j] = Setting(gain[j], range[j], sparse[j]).f;
                const Setting first(gain[0], range[0], sparse[0]);

                std::vector<float> out(lanes + 1, -7.0f);  // past count: must stay untouched
                noise::ChunkJob job{};
                job.gain = gain.data();
                job.range = range.data();
                job.f = f.data();
                job.count = count;
                job.lanes = lanes;
                job.sparse_held = sparse_held;
                job.gain_held = gain_held;
                job.held_f = first.f;
                job.core = first.core;
                job.h = first.h;
                job.state = random();
                job.out = out.data();
                // Production gives a chunk whose three inputs are held to
                // render_held, every other chunk to render_chunk.
                if (held == 7)
                    job.state_after =
                        kernels->render_held(first.core, first.h, first.w, job.state, out.data(), count);
                else
                    kernels->render_chunk(job);

                uint32_t state = job.state;
                const std::string what = std::string(kernels->name) + " held " + std::to_string(held) + " trial " +
                                         std::to_string(trial);
                for (int32_t j = 0; j < count; ++j) {
                    const float expected = noise::PlainSample(gain[j], range[j], sparse[j], noise::NextDraw(state));
                    ASSERT_EQ(BitsOf(out[j]), BitsOf(expected)) << what << " lane " << j << " of " << count;
                }
                for (int32_t j = count; j <= lanes; ++j) ASSERT_EQ(out[j], -7.0f) << what << " wrote lane " << j;
                ASSERT_EQ(job.state_after, state) << what;
                if (held == 7) continue;  // the memo holds a held setting's values
                const Setting last(gain[count - 1], range[count - 1], sparse[count - 1]);
                ASSERT_EQ(BitsOf(job.last_core), BitsOf(last.core)) << what;
                ASSERT_EQ(BitsOf(job.last_h), BitsOf(last.h)) << what;
                ASSERT_EQ(BitsOf(job.last_w), BitsOf(last.w)) << what;
            }
}

// render_held for one sample from a state whose next draw is k, for every
// draw k: the state before a given state is (state - c) times the inverse
// of the multiplier, modulo 2^32.
TEST_F(KernelStages, TheHeldKernelGivesThePlainSampleOfEveryDraw) {
    const float settings[][3] = {{10.0f, 10.0f, 7.0f}, {10.0f, 0.98f, 7.0f}, {-10.0f, -10.0f, 1.0f},
                                 {2.5f, 10.0f, 0.05f}, {10.0f, 10.0f, 0.0f}, {0.0f, 10.0f, 0.3f}};
    uint32_t inverse = 1;  // Newton's iteration for 214013^-1 mod 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
    ASSERT_EQ(214013u * inverse, 1u);
    for (const noise::NoiseKernels* kernels : EveryKernelSet())
        for (const auto& s : settings) {
            const Setting setting(s[0], s[1], s[2]);
            for (int32_t k = 0; k < 32768; ++k) {
                const uint32_t after = (static_cast<uint32_t>(k) << 16) | 0x8000F00Du;
                uint32_t before = (after - 2531011u) * inverse, check = before;
                ASSERT_EQ(noise::NextDraw(check), k);
                float sample = 0.0f;
                ASSERT_EQ(kernels->render_held(setting.core, setting.h, setting.w, before, &sample, 1), after);
                ASSERT_EQ(BitsOf(sample), BitsOf(noise::PlainSample(s[0], s[1], s[2], k)))
                    << kernels->name << " gain " << s[0] << " range " << s[1] << " sparse " << s[2] << " draw " << k;
            }
        }
}
