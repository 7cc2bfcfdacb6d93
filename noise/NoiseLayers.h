// The steps of the noise arithmetic that depend only on the inputs, cached on
// the bit patterns of the input samples (not their values: -0 and +0 differ,
// and so do NaNs), in layers: Sparse alone gives f and the core tangent, Gain
// with it gives h, Range then gives the angle scale w. Every value is the one
// the arithmetic in NoiseConstants.h gives, with the same operations in the
// same order.
#ifndef KRAKLE_NOISE_NOISELAYERS_H
#define KRAKLE_NOISE_NOISELAYERS_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "BranchlessLookups.h"
#include "NoiseConstants.h"
#include "SparseCurve.h"

namespace noise {

// (k / 32767.0 - 0.5) * pi for a draw k, without the division: k / 32768 is
// exact, and adding its product with 1 / 32767 rounds to the same double as
// the quotient for every k from 0 to 32767 (checked for all of them).
inline double DrawAngle(int32_t k) noexcept {
    const double t = k * (1.0 / 32768.0);
    const double u = t + t * (1.0 / kDrawScale);
    return (u - 0.5) * kPi;
}

// What the samples of a run with unchanging inputs are. There is no other
// kind: where the core tangent is not 0, |f| is at least 0.001, and w, an
// arctangent entry (0, or 0.0127 to 1.5708) over pi/2 f times f, is 0, NaN
// (f infinite) or within 1.0000001 of that entry over pi/2 (0.008 to 1).
enum class RunKind {
    kSilent,  // the core tangent is 0 (Sparse near 0, or NaN): +0
    kFlat,    // w is 0 or NaN: the second tangent is +0 for every draw
    kAngle,   // w is a number in (1e-300, 1.25): the angle forms apply
};

// w suits the angle forms of the second tangent: |angle * w| stays below 2,
// and no product of a draw's angle (at least 4.7e-5 in magnitude) with w
// underflows to 0.
inline bool IsAngleScale(double w) noexcept { return Magnitude(w) < 1.25 && Magnitude(w) > 1e-300; }

class NoiseLayers {
public:
    // Brings the layers to these input samples, recomputing only the layers
    // whose inputs changed their bits, and the layers built on them.
    void Update(float gain, float range, float sparse) noexcept {
        UpdateSparse(sparse);
        const uint32_t gain_bits = BitsOf(gain);
        if (!m_gain_set || gain_bits != m_gain_bits) {
            m_gain_bits = gain_bits;
            m_h = static_cast<double>(gain) / m_core;
            m_gain_set = true;
            m_range_set = false;
        }
        const uint32_t range_bits = BitsOf(range);
        if (!m_range_set || range_bits != m_range_bits) {
            m_range_bits = range_bits;
            m_w = AngleScale(static_cast<double>(range), m_h, m_f);
            m_range_set = true;
            m_kind = KindOf(m_core, m_w);
        }
    }

    // The Sparse layer alone; the layers above it go stale when it changes.
    void UpdateSparse(float sparse) noexcept {
        const uint32_t sparse_bits = BitsOf(sparse);
        if (m_sparse_set && sparse_bits == m_sparse_bits) return;
        m_sparse_bits = sparse_bits;
        m_f = SparseFraction(sparse);
        m_core = BranchlessTan(kHalfPi * m_f);
        m_sparse_set = true;
        m_gain_set = false;
        m_range_set = false;
    }

    // All layers at once from values computed elsewhere for these input bits,
    // with the same operations Update would use.
    void Set(uint32_t gain_bits, uint32_t range_bits, uint32_t sparse_bits, double f, double core, double h,
             double w) noexcept {
        m_sparse_bits = sparse_bits;
        m_gain_bits = gain_bits;
        m_range_bits = range_bits;
        m_f = f;
        m_core = core;
        m_h = h;
        m_w = w;
        m_kind = KindOf(core, w);
        m_sparse_set = m_gain_set = m_range_set = true;
    }

    // The Sparse layer holds these bits.
    bool HoldsSparse(uint32_t sparse_bits) const noexcept { return m_sparse_set && sparse_bits == m_sparse_bits; }

    // f for a Sparse sample.
    static double SparseFraction(float sparse) noexcept {
        return SparseCurve(static_cast<double>(sparse) * kSparseScale);
    }

    // Forget everything: the next Update recomputes all layers.
    void Invalidate() noexcept { m_sparse_set = m_gain_set = m_range_set = false; }

    // After Update: the input bits the layers hold.
    uint32_t gain_bits() const noexcept { return m_gain_bits; }
    uint32_t range_bits() const noexcept { return m_range_bits; }
    uint32_t sparse_bits() const noexcept { return m_sparse_bits; }

    double f() const noexcept { return m_f; }
    double core() const noexcept { return m_core; }
    double h() const noexcept { return m_h; }
    double w() const noexcept { return m_w; }
    RunKind kind() const noexcept { return m_kind; }

    // w from Range, h and f: the angle of the bound, atan(Range / h), as a
    // fraction of pi/2.
    static double AngleScale(double r, double h, double f) noexcept {
        const double a = BranchlessAtan(r / h);
        return (a / (kHalfPi * f)) * f;
    }

private:
    static RunKind KindOf(double core, double w) noexcept {
        if (core == 0.0) return RunKind::kSilent;
        if (!(Magnitude(w) > 0.0)) return RunKind::kFlat;  // 0 or NaN
        return RunKind::kAngle;  // IsAngleScale(w), see RunKind
    }

    bool m_sparse_set = false;
    bool m_gain_set = false;
    bool m_range_set = false;
    RunKind m_kind = RunKind::kSilent;
    uint32_t m_sparse_bits = 0;
    uint32_t m_gain_bits = 0;
    uint32_t m_range_bits = 0;
    double m_f = 0.0;     // 1 - 2^(-10 Sparse)
    double m_core = 0.0;  // FastTan(pi/2 f)
    double m_h = 0.0;     // scale of the distribution's core
    double m_w = 0.0;     // angle scale of the draw
};

}  // namespace noise

#endif
