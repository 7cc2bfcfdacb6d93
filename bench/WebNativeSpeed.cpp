// web_native_speed: ns per sample of the native noise entry for the inputs
// the browser's speed run uses (scripts/bench-web.sh), so that both are
// measured in one run: Gain, Range and Sparse held, and all three varying per
// sample (the same uniform values), rendered in blocks of 128 as an
// AudioWorklet renders, with the render path this processor gets (AVX2 where
// it has it) and with the baseline (SSE2) kernels. Prints one line per case:
// "<case> <path> <ns per sample>", the best of five runs of about 0.3 s.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "noise/NoiseGenerator.h"
#include "noise/RenderPath.h"

namespace {

constexpr int32_t kBlock = 128;
constexpr int32_t kFrames = 1 << 16;

// The uniform numbers of the browser's run: a 32-bit linear congruential
// sequence, value / 2^32.
std::vector<float> Uniform(uint32_t seed, float low, float high) {
    std::vector<float> values(kFrames);
    uint32_t state = seed;
    for (float& v : values) {
        state = state * 1664525u + 1013904223u;
        v = low + (high - low) * static_cast<float>(state / 4294967296.0);
    }
    return values;
}

double NsPerSample(const std::vector<float>& gain, const std::vector<float>& range, const std::vector<float>& sparse) {
    noise::NoiseGenerator generator;
    generator.Start();
    std::vector<float> out(kBlock);
    uint32_t state = 1;
    double best = 1e300;
    volatile float sink = 0.0f;
    for (int run = 0; run < 5; ++run) {
        int64_t samples = 0;
        const auto start = std::chrono::steady_clock::now();
        double seconds = 0.0;
        do {
            for (int32_t at = 0; at < kFrames; at += kBlock) {
                generator.Render(gain.data() + at, range.data() + at, sparse.data() + at, out.data(), kBlock, state);
                sink = sink + out[0];
            }
            samples += kFrames;
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } while (seconds < 0.3);
        if (seconds * 1e9 / static_cast<double>(samples) < best) best = seconds * 1e9 / static_cast<double>(samples);
    }
    return best;
}

}  // namespace

int main() {
    const std::vector<float> held_gain(kFrames, 0.5f), held_range(kFrames, 0.5f), held_sparse(kFrames, 0.4f);
    const std::vector<float> gain = Uniform(1, 0.0f, 1.0f), range = Uniform(2, 0.0f, 1.0f),
                             sparse = Uniform(3, 0.0f, 1.5f);
    const struct {
        const char* name;
        const noise::NoiseKernels* kernels;
    } paths[] = {{"native-best", &noise::BestKernels()}, {"native-sse2", &noise::BaselineKernels()}};
    for (const auto& p : paths) {
        noise::ForceKernelsForTesting(p.kernels);
        std::printf("held %s %.3f\n", p.name, NsPerSample(held_gain, held_range, held_sparse));
        std::printf("varying %s %.3f\n", p.name, NsPerSample(gain, range, sparse));
    }
    noise::ForceKernelsForTesting(&noise::BestKernels());
    return 0;
}
