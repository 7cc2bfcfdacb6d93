// The memo of the pipeline's stage outputs, keyed on the bit patterns of the
// inputs they come from (not their values: -0 and +0 differ, and so do NaNs):
// Sparse gives f and the core tangent, Gain with them h, Range with those w.
// A chunk whose inputs hold the memo's bits takes a stage's value from here
// instead of computing it again; every chunk leaves the memo at its last
// sample's inputs.
#ifndef KRAKLE_NOISE_STAGEMEMO_H
#define KRAKLE_NOISE_STAGEMEMO_H

#include <cstdint>

namespace noise {

class StageMemo {
public:
    bool HoldsSparse(uint32_t sparse) const noexcept { return m_depth >= 1 && sparse == m_sparse; }
    bool HoldsGain(uint32_t sparse, uint32_t gain) const noexcept {
        return m_depth >= 2 && sparse == m_sparse && gain == m_gain;
    }
    bool HoldsAll(uint32_t sparse, uint32_t gain, uint32_t range) const noexcept {
        return m_depth >= 3 && sparse == m_sparse && gain == m_gain && range == m_range;
    }

    // Each stage's value for its inputs; the stages after it go stale.
    void SetSparse(uint32_t sparse, double f, double core) noexcept {
        m_sparse = sparse, m_f = f, m_core = core, m_depth = 1;
    }
    void SetGain(uint32_t gain, double h) noexcept { m_gain = gain, m_h = h, m_depth = 2; }
    void SetRange(uint32_t range, double w) noexcept { m_range = range, m_w = w, m_depth = 3; }

    // Forget everything, as when the tables change.
    void Invalidate() noexcept { m_depth = 0; }

    double f() const noexcept { return m_f; }
    double core() const noexcept { return m_core; }
    double h() const noexcept { return m_h; }
    double w() const noexcept { return m_w; }

private:
    int32_t m_depth = 0;  // how many stages hold a value: 0 to 3
    uint32_t m_sparse = 0, m_gain = 0, m_range = 0;
    double m_f = 0.0;     // 1 - 2^(-10 Sparse)
    double m_core = 0.0;  // FastTan(pi/2 f)
    double m_h = 0.0;     // scale of the distribution's core
    double m_w = 0.0;     // angle scale of the draw
};

}  // namespace noise

#endif
