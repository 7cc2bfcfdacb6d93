// One Krakle UGen's noise and seed, apart from SuperCollider's headers (they
// declare a global function `lookup`, which the noise library's namespace of
// that name would clash with). Lives inside the unit's memory: no allocation.
#ifndef KRAKLE_FORMATS_SC_KRAKLEVOICE_H
#define KRAKLE_FORMATS_SC_KRAKLEVOICE_H

#include <cstddef>
#include <cstdint>

namespace krakle_sc {

class KrakleVoice {
public:
    // Builds the shared tables and draws the process's seed value: once, at
    // load, off the audio thread.
    static void Prepare() noexcept;

    // Forgets every setting; TakeSeed next. Real-time safe after Prepare.
    void Start() noexcept;

    // Takes the seed (its state from the next Render on). Returns
    // false when the value is no whole number from 0 to 16777216 (it was
    // clamped: NaN and values below 1 count as 0); *taken is the seed used.
    bool TakeSeed(float seed, uint32_t* taken) noexcept;
    // Whether seed differs, to the bit, from the one taken last.
    bool SeedChanged(float seed) const noexcept;

    // Writes out[0..count) from the three inputs: an audio input (audio[i])
    // is read sample by sample from inputs[i], any other is *inputs[i] held
    // (with none of them audio, the block takes the noise's held entry).
    // advance false leaves the state as it was (for the initial sample).
    void Render(const float* const inputs[3], const bool audio[3], float* out, int count,
                bool advance = true) noexcept;

private:
    static constexpr int kChunk = 64;        // a held input's copies per call, beside an audio one
    static constexpr size_t kGeneratorBytes = 256;  // room to grow: it takes 112

    struct HeldInput {
        float samples[kChunk];
        uint32_t bits;
        bool filled;
    };
    const float* Held(int input, float value) noexcept;

    // No more than 8-byte alignment: scsynth promises a unit's memory no more.
    alignas(8) unsigned char m_generator[kGeneratorBytes];  // a noise::NoiseGenerator
    HeldInput m_held[3];
    uint32_t m_state;
    uint32_t m_seed_bits;
};

}  // namespace krakle_sc

#endif
