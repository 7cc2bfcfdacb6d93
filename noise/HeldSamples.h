// The samples of one held setting for every draw. With unchanging inputs a
// sample depends only on the draw k (0 to 32767), through h and w; once a
// setting has been held for a while, the table takes the samples of all
// 32768 draws, a block at a time, and from then on each sample of that
// setting is one table read. The samples are those RenderHeld computes, with
// the same operations.
//
// Filling costs about as much as rendering the block that pays for it, and
// starts only after kHeldBeforeFill samples of one setting, so that settings
// held for short runs pay nothing. Nothing is allocated: the table lives in
// the module object.
#ifndef KRAKLE_NOISE_HELDSAMPLES_H
#define KRAKLE_NOISE_HELDSAMPLES_H

#include <cstdint>

#include "BranchlessLookups.h"
#include "NoiseLayers.h"

namespace noise {

class HeldSamples {
public:
    static constexpr int32_t kDraws = 32768;
    static constexpr int32_t kHeldBeforeFill = 4096;

    // Every draw's sample for this h and w is in the table.
    bool Holds(double h, double w) const noexcept {
        return m_filled == kDraws && BitsOf(h) == m_h_bits && BitsOf(w) == m_w_bits;
    }

    float Sample(int32_t k) const noexcept { return m_samples[k]; }

    // After n samples of a held run with this h and w (an angle run): counts
    // them towards the setting and, once it has been held long enough, fills
    // the next entries, about n of them.
    void Held(double h, double w, int32_t n) noexcept {
        if (BitsOf(h) != m_h_bits || BitsOf(w) != m_w_bits) {
            m_h_bits = BitsOf(h);
            m_w_bits = BitsOf(w);
            m_held = 0;
            m_filled = 0;
        }
        if (m_held < kHeldBeforeFill) {
            m_held += n;
            return;
        }
        // Whole groups, at least one: kDraws is a multiple of kLookupGroup.
        const int32_t end = m_filled + ((n + kLookupGroup - 1) / kLookupGroup) * kLookupGroup;
        for (; m_filled < end && m_filled < kDraws; m_filled += kLookupGroup) Fill(h, w, m_filled);
    }

    // Forget the setting, as when the tables change.
    void Invalidate() noexcept { m_filled = 0, m_held = 0; }

private:
    // The samples of draws first to first + kLookupGroup - 1.
    void Fill(double h, double w, int32_t first) noexcept {
        double angle[kLookupGroup];
        int32_t index[kLookupGroup];
        for (int32_t j = 0; j < kLookupGroup; ++j) angle[j] = DrawAngle(first + j) * w;
        TanIndexGroup(angle, index);
        for (int32_t j = 0; j < kLookupGroup; ++j)
            m_samples[first + j] = SampleOfAngle(h, index[j], angle[j]);
    }

    uint64_t m_h_bits = 0;
    uint64_t m_w_bits = 0;
    int32_t m_held = 0;    // samples of this setting so far, up to kHeldBeforeFill
    int32_t m_filled = 0;  // draws 0 to m_filled - 1 are in the table
    float m_samples[kDraws];
};

}  // namespace noise

#endif
