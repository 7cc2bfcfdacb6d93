// NoiseGenerator::RenderHeld, the entry for inputs held over a block, against
// Render over arrays of the same values, on every path (the plain routine and
// each kernel set forced in turn): the same samples and state to the bit,
// across block lengths about the pipeline's chunk and settings taken from the
// edge values, each held for a few blocks and then changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/testhost/Bits.h"
#include "noise/NoiseGenerator.h"
#include "noise/RenderPath.h"
#include "tests/fastpath/EdgeValues.h"
#include "tests/fastpath/EveryKernelSet.h"

namespace {

TEST(HeldEntry, GivesTheSamplesAndStateOfArraysOfTheValues) {
    std::vector<const noise::NoiseKernels*> paths = {nullptr};
    for (const noise::NoiseKernels* kernels : EveryKernelSet()) paths.push_back(kernels);
    // Short blocks (their own path for arrays), up to a chunk, past one, several.
    const int32_t blocks[] = {1, 2, 3, 16, 17, 63, 64, 65, 128, 200, 0, -5};
    for (const noise::NoiseKernels* path : paths) {
        ASSERT_TRUE(noise::ForceKernelsForTesting(path));
        const std::string name = path ? path->name : "plain";
        noise::NoiseGenerator held, arrays;
        held.Start();
        arrays.Start();
        uint32_t held_state = 12345u, array_state = 12345u;
        std::mt19937 random(7);
        std::uniform_int_distribution<size_t> pick(0, EdgeValues().size() - 1);
        for (int setting = 0; setting < 60; ++setting) {
            // A few ordinary settings first, then any edge value for each input.
            const float gain = setting < 3 ? 0.5f : EdgeValues()[pick(random)];
            const float range = setting < 3 ? 0.5f : EdgeValues()[pick(random)];
            const float sparse = setting < 3 ? 0.4f - 0.1f * static_cast<float>(setting) : EdgeValues()[pick(random)];
            for (int repeat = 0; repeat < 3; ++repeat) {
                const int32_t count = blocks[(setting + repeat) % (sizeof blocks / sizeof blocks[0])];
                const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
                const std::vector<float> g(n, gain), r(n, range), s(n, sparse);
                std::vector<float> expected(n + 1, 1.0f), actual(n + 1, 1.0f);  // one past: untouched
                arrays.Render(g.data(), r.data(), s.data(), expected.data(), count, array_state);
                held.RenderHeld(gain, range, sparse, actual.data(), count, held_state);
                const std::string what = name + ", setting " + std::to_string(setting) + ", block of " +
                                         std::to_string(count);
                ASSERT_EQ(held_state, array_state) << what;
                for (size_t i = 0; i <= n; ++i)
                    ASSERT_EQ(noise::BitsOf(actual[i]), noise::BitsOf(expected[i])) << what << ", sample " << i;
            }
        }
    }
    noise::ForceKernelsForTesting(&noise::BestKernels());
}

}  // namespace
