// The memo of the pipeline's last stage: the samples of one held setting for
// every draw. With unchanging inputs a sample depends only on the draw k (0
// to 32767); once a setting has been held for kHeldBeforeFill samples, the
// table takes the samples of all 32768 draws, about a chunk's worth per
// chunk, computed by the same stages, and from then on each sample of that
// setting is one table read. Settings held for short runs pay nothing.
// Nothing is allocated: the table (128 KB) lives in the generator.
#ifndef KRAKLE_NOISE_HELDSAMPLES_H
#define KRAKLE_NOISE_HELDSAMPLES_H

#include <cstdint>

#include "NoiseKernels.h"

namespace noise {

class HeldSamples {
public:
    static constexpr int32_t kDraws = 32768;
    static constexpr int32_t kHeldBeforeFill = 4096;

    struct Setting {
        uint32_t gain, range, sparse;
        bool operator==(const Setting& other) const noexcept {
            return gain == other.gain && range == other.range && sparse == other.sparse;
        }
    };

    // The samples of every draw for this setting, or null.
    const float* SamplesOf(const Setting& setting) const noexcept {
        return m_filled == kDraws && setting == m_setting ? m_samples : nullptr;
    }

    // After n samples of this setting, with its h and w (silent where the core
    // tangent is 0): counts them and, once the setting has been held long
    // enough, fills the next entries, at least n of them.
    void Held(const Setting& setting, double h, double w, bool silent, int32_t n,
              const NoiseKernels& kernels) noexcept {
        if (!(setting == m_setting)) {
            m_setting = setting;
            m_held = 0;
            m_filled = 0;
        }
        if (m_held < kHeldBeforeFill) {
            m_held += n;
            return;
        }
        // Whole groups: kDraws is a multiple of kLaneGroup.
        int32_t fill = ((n + kLaneGroup - 1) / kLaneGroup) * kLaneGroup;
        if (fill > kDraws - m_filled) fill = kDraws - m_filled;
        kernels.fill_held(h, w, silent, m_filled, fill, m_samples);
        m_filled += fill;
    }

    // Forget the setting, as when the tables change.
    void Invalidate() noexcept { m_filled = 0, m_held = 0; }

private:
    Setting m_setting = {0, 0, 0};
    int32_t m_held = 0;    // samples of this setting so far, up to kHeldBeforeFill
    int32_t m_filled = 0;  // draws 0 to m_filled - 1 are in the table
    float m_samples[kDraws];
};

}  // namespace noise

#endif
