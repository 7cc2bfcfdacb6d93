// The browser's entry to Krakle's noise: a WebAssembly module of its own
// with no imports, one instance of the noise per WebAssembly instance (an
// AudioWorklet makes one each), and buffers for one block in its memory.
// The caller writes a block's inputs into the three input buffers, renders,
// and reads the output buffer; the memory never grows, so views of the
// buffers stay valid. Call _initialize() (the module's constructors: the
// choice of the render path among them) and then krakle_start before the
// first render.
#include <cstdint>

#include "noise/NoiseGenerator.h"

namespace {

constexpr int32_t kBlockFrames = 1024;

noise::NoiseGenerator g_generator;
uint32_t g_state = 1;
float g_gain[kBlockFrames];
float g_range[kBlockFrames];
float g_sparse[kBlockFrames];
float g_out[kBlockFrames];

}  // namespace

extern "C" {

// The most frames one krakle_render call renders.
int32_t krakle_block_frames() { return kBlockFrames; }

// Where the block's inputs go and its output comes from: kBlockFrames
// floats each, at these byte offsets in the module's memory.
float* krakle_gain() { return g_gain; }
float* krakle_range() { return g_range; }
float* krakle_sparse() { return g_sparse; }
float* krakle_out() { return g_out; }

// Builds the tables (the first time), forgets every cached setting, and
// starts the random state at seed: seed N from 1 to 16777216 gives the
// samples the controls plug-in gives with seed N, and seed 1 those of the ZT
// module on a fresh thread (any other value is a state too, 0 included).
void krakle_start(uint32_t seed) {
    g_generator.Start();
    g_state = seed;
}

// Renders frames samples (clamped to 0..kBlockFrames) from the input
// buffers into the output buffer and returns how many it rendered.
int32_t krakle_render(int32_t frames) {
    const int32_t count = frames < 0 ? 0 : frames > kBlockFrames ? kBlockFrames : frames;
    g_generator.Render(g_gain, g_range, g_sparse, g_out, count, g_state);
    return count;
}

// The random state now: advanced by one per sample rendered.
uint32_t krakle_state() { return g_state; }

// Which routine renders: 1 the pipeline (the module's constructors have run
// and chosen it), 0 the plain per-sample routine.
int32_t krakle_uses_pipeline() { return noise::PipelineKernels() != nullptr ? 1 : 0; }
}
