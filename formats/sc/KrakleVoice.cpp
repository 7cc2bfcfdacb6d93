/*
 * Renders one unit's noise with a generator built inside the object's own storage, continuing one
 * random state from block to block. Start builds the generator and empties the held-input buffers
 * but sets neither state nor seed, so TakeSeed must follow before Render. Render works on a copy
 * of the state and stores it back only when the block is to advance the sequence.
 */
#include "KrakleVoice.h"

#include <new>
#include <type_traits>

#include "formats/InstanceSeed.h"
#include "formats/SubnormalsKept.h"
#include "noise/NoiseGenerator.h"
#include "noise/math/NoiseBits.h"

namespace krakle_sc {

namespace {

static_assert(std::is_trivially_destructible<noise::NoiseGenerator>::value,
              "the generator in KrakleVoice's storage is never destroyed");

}  // namespace

void KrakleVoice::Prepare() noexcept {
    noise::NoiseGenerator().Start();
    noise::UniqueState();
}

void KrakleVoice::Start() noexcept {
    static_assert(sizeof(noise::NoiseGenerator) <= kGeneratorBytes && alignof(noise::NoiseGenerator) <= 8,
                  "KrakleVoice's storage must hold a noise::NoiseGenerator");
    (new (m_generator) noise::NoiseGenerator)->Start();
    // The bits left in a buffer could match the first value by chance, so this flag alone forces
    // the first fill.
    for (HeldInput& held : m_held) held.filled = false;
}

bool KrakleVoice::SeedChanged(float seed) const noexcept { return noise::BitsOf(seed) != m_seed_bits; }

bool KrakleVoice::TakeSeed(float seed, uint32_t* taken) noexcept {
    // Keeps the seed as given, not as clamped: an out-of-range or NaN seed held over many blocks
    // then compares equal and is taken only once.
    m_seed_bits = noise::BitsOf(seed);
    *taken = noise::SeedFromControl(seed);
    m_state = noise::StateForSeed(*taken);
    return static_cast<float>(*taken) == seed;  // not NaN, negative, fractional or beyond the last seed
}

const float* KrakleVoice::Held(int input, float value) noexcept {
    HeldInput& held = m_held[input];
    const uint32_t bits = noise::BitsOf(value);
    if (!held.filled || bits != held.bits) {
        // Fills the whole buffer even when the current chunk is shorter, since later calls with
        // the same value reuse it at any length up to kChunk.
        for (float& sample : held.samples) sample = value;
        held.bits = bits;
        held.filled = true;
    }
    return held.samples;
}

void KrakleVoice::Render(const float* const inputs[3], const bool audio[3], float* out, int count,
                         bool advance) noexcept {
    const krakle_formats::SubnormalsKept subnormals;  // scsynth flushes them
    auto* generator = std::launder(reinterpret_cast<noise::NoiseGenerator*>(m_generator));
    uint32_t state = m_state;
    if (!(audio[0] || audio[1] || audio[2])) {
        // Control-rate and scalar inputs hold over the block: no copies.
        generator->RenderHeld(*inputs[0], *inputs[1], *inputs[2], out, count, state);
        if (advance) m_state = state;
        return;
    }
    for (int done = 0; done < count;) {
        const int chunk = count - done < kChunk ? count - done : kChunk;
        const float* chunk_inputs[3];
        // Audio inputs move on by done, while a held input hands out the same buffer for each
        // chunk: with count 100 the chunks are 64 and 36, and the second finds the buffer already
        // filled.
        for (int i = 0; i < 3; ++i) chunk_inputs[i] = audio[i] ? inputs[i] + done : Held(i, *inputs[i]);
        generator->Render(chunk_inputs[0], chunk_inputs[1], chunk_inputs[2], out + done, chunk, state);
        done += chunk;
    }
    if (advance) m_state = state;
}

}  // namespace krakle_sc
