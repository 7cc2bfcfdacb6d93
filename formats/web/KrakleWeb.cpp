// The browser's entry to Krakle's noise: a WebAssembly module of its own
// with no imports, holding up to kVoices instances of the noise ("voices",
// each a generator and its random state) and buffers for one block in its
// memory. One WebAssembly instance serves every Krakle node of an audio
// context (the nodes of one context share a worklet scope and run one after
// another), so a page of hundreds of nodes takes one memory, not hundreds:
// each memory reserves gigabytes of the browser's address space, which runs
// out at about 125 of them.
//
// The caller writes a block's inputs into the three input buffers, renders
// a voice, and reads the output buffer; the memory never grows, so views of
// the buffers stay valid. Call _initialize() (the module's constructors: the
// choice of the render path among them) and then krakle_start (or
// krakle_voice_start) before the first render. Voice 0 is always open: the
// functions without "voice" in their name work on it.
#include <cstdint>

#include "noise/NoiseGenerator.h"

namespace {

constexpr int32_t kBlockFrames = 1024;
constexpr int32_t kVoices = 1024;

struct Voice {
    noise::NoiseGenerator generator;
    uint32_t state = 1;
    bool open = false;
};

Voice g_voices[kVoices];
float g_gain[kBlockFrames];
float g_range[kBlockFrames];
float g_sparse[kBlockFrames];
float g_out[kBlockFrames];

Voice* VoiceAt(int32_t voice) {
    if (voice < 0 || voice >= kVoices) return nullptr;
    Voice& v = g_voices[voice];
    return voice == 0 || v.open ? &v : nullptr;
}

}  // namespace

extern "C" {

// The most frames one render call renders.
int32_t krakle_block_frames() { return kBlockFrames; }

// How many voices the module holds, voice 0 included.
int32_t krakle_voices() { return kVoices; }

// Where the block's inputs go and its output comes from: kBlockFrames
// floats each, at these byte offsets in the module's memory.
float* krakle_gain() { return g_gain; }
float* krakle_range() { return g_range; }
float* krakle_sparse() { return g_sparse; }
float* krakle_out() { return g_out; }

// Builds the tables (the first time), forgets every cached setting of the
// voice, and starts its random state at seed: seed N from 1 to 16777216
// gives the samples the controls plug-in gives with seed N, and seed 1 those
// of the ZT module on a fresh thread (any other value is a state too, 0
// included). A voice that is not open is left alone.
void krakle_voice_start(int32_t voice, uint32_t seed) {
    Voice* v = VoiceAt(voice);
    if (!v) return;
    v->generator.Start();
    v->state = seed;
}

// Opens the lowest free voice from 1 up, started at seed 1, and returns it;
// -1 when all are open.
int32_t krakle_voice_open() {
    for (int32_t voice = 1; voice < kVoices; ++voice) {
        if (!g_voices[voice].open) {
            g_voices[voice].open = true;
            krakle_voice_start(voice, 1);
            return voice;
        }
    }
    return -1;
}

// Frees an open voice for the next krakle_voice_open; voice 0 and any other
// value are ignored.
void krakle_voice_close(int32_t voice) {
    if (voice > 0 && voice < kVoices) g_voices[voice].open = false;
}

// Renders frames samples (clamped to 0..kBlockFrames) of the voice from the
// input buffers into the output buffer and returns how many it rendered
// (0, writing nothing, for a voice that is not open).
int32_t krakle_voice_render(int32_t voice, int32_t frames) {
    Voice* v = VoiceAt(voice);
    if (!v) return 0;
    const int32_t count = frames < 0 ? 0 : frames > kBlockFrames ? kBlockFrames : frames;
    v->generator.Render(g_gain, g_range, g_sparse, g_out, count, v->state);
    return count;
}

// The voice's random state now: advanced by one per sample rendered (0 for
// a voice that is not open).
uint32_t krakle_voice_state(int32_t voice) {
    const Voice* v = VoiceAt(voice);
    return v ? v->state : 0;
}

// Voice 0.
void krakle_start(uint32_t seed) { krakle_voice_start(0, seed); }
int32_t krakle_render(int32_t frames) { return krakle_voice_render(0, frames); }
uint32_t krakle_state() { return krakle_voice_state(0); }

// Which routine renders: 1 the pipeline (the module's constructors have run
// and chosen it), 0 the plain per-sample routine.
int32_t krakle_uses_pipeline() { return noise::PipelineKernels() != nullptr ? 1 : 0; }
}
