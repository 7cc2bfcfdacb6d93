// A host audio buffer with guard samples on both sides. Samples the module
// must write are pre-filled with a marker NaN, so a sample left unwritten
// shows; the guards hold a second pattern, so a write past either end shows.
// Under AddressSanitizer everything outside the run of a call is also
// poisoned while the module runs, so a read there stops the program.
#ifndef ZTVALIDATE_GUARDEDBUFFER_H
#define ZTVALIDATE_GUARDEDBUFFER_H

#include <cstdint>
#include <vector>

#include "host/testhost/Bits.h"

namespace ztvalidate {

// Quiet NaN with a payload no arithmetic produces: "not written yet".
constexpr uint32_t kMarkerBits = 0xFFF1A5A5u;
// Signalling NaN in the guard zones: "never touch".
constexpr uint32_t kGuardBits = 0x7FB0DEADu;

class GuardedBuffer {
public:
    static constexpr int kGuardSamples = 64;

    explicit GuardedBuffer(int frames);

    int frames() const { return m_frames; }
    // Sample 0 of the buffer as the module sees it.
    float* data() { return m_storage.data() + kGuardSamples; }
    const float* data() const { return m_storage.data() + kGuardSamples; }

    void Fill(float value);
    void FillMarker() { Fill(FloatOf(kMarkerBits)); }
    // Every sample, guards included, as it is now.
    std::vector<uint32_t> Snapshot() const;
    // The guard zones still hold their pattern.
    bool GuardsIntact() const;

    // Poisons the guards and every sample outside [start, start + count)
    // (a no-op without AddressSanitizer); Unpoison undoes it.
    void PoisonOutside(int start, int count);
    void Unpoison();

private:
    int m_frames;
    std::vector<float> m_storage;
};

}  // namespace ztvalidate

#endif
