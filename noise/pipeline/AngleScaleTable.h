// A memo of the w stage for one f: w = (a / (pi/2 f)) * f takes one value
// per arctangent entry a, so while Sparse holds its bits w is a table read by
// the arctangent's index instead of a division. The table is filled, by the
// same stage arithmetic, once an f has been held for kHeldBeforeFill samples
// (a fill costs about one division per entry), so that a Sparse changing
// often pays nothing. Nothing is allocated: the table (24 KB) lives in the
// generator.
#ifndef KRAKLE_NOISE_ANGLESCALETABLE_H
#define KRAKLE_NOISE_ANGLESCALETABLE_H

#include <cstdint>

#include "noise/math/NoiseBits.h"
#include "noise/kernels/NoiseKernels.h"

namespace noise {

class AngleScaleTable {
public:
    static constexpr int32_t kHeldBeforeFill = 2048;

    // w for every arctangent index with this f, or null.
    const double* ScalesOf(double f) const noexcept { return m_filled && BitsOf(f) == m_f_bits ? m_w : nullptr; }

    // After n samples whose Sparse gave this f: counts them and fills the
    // table once f has been held long enough.
    void Held(double f, int32_t n, const NoiseKernels& kernels) noexcept {
        if (BitsOf(f) != m_f_bits) {
            m_f_bits = BitsOf(f);
            m_held = 0;
            m_filled = false;
        }
        if (m_filled) return;
        m_held += n;
        if (m_held < kHeldBeforeFill) return;
        kernels.fill_angle_scales(f, m_w);
        m_filled = true;
    }

    // Forget the table, as when the lookup tables change.
    void Invalidate() noexcept { m_filled = false, m_held = 0; }

private:
    uint64_t m_f_bits = 0;
    int32_t m_held = 0;
    bool m_filled = false;
    double m_w[kAngleScaleEntries];
};

}  // namespace noise

#endif
