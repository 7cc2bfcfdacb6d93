// The memo of the pipeline's stage outputs, keyed on the bit patterns of the
// inputs they come from (not their values: -0 and +0 differ, and so do NaNs):
// Sparse gives f and the core tangent, Gain with them h, Range with those w.
// A chunk whose inputs hold the memo's bits takes a stage's value from here
// instead of computing it again; every chunk leaves the memo at its last
// sample's inputs. The whole setting before the current one is kept too, so
// that a host stepping between two settings finds each of them here. w
// depends on Gain and Range only through the arctangent's index, so the
// memo keeps that index beside w: a new setting whose arctangent falls in
// the same cell under the same Sparse (a Gain stepping under a high Sparse,
// whose arguments lie past the last bound) takes w without its division.
#ifndef KRAKLE_NOISE_STAGEMEMO_H
#define KRAKLE_NOISE_STAGEMEMO_H

#include <atomic>
#include <cstdint>

namespace noise {

class StageMemo {
public:
    bool HoldsSparse(uint32_t sparse) const noexcept { return m_now.depth >= 1 && sparse == m_now.sparse; }
    bool HoldsGain(uint32_t sparse, uint32_t gain) const noexcept {
        return m_now.depth >= 2 && sparse == m_now.sparse && gain == m_now.gain;
    }
    bool HoldsAll(uint32_t sparse, uint32_t gain, uint32_t range) const noexcept {
        return m_now.Holds(sparse, gain, range);
    }

    // Whether w holds the angle scale of this arctangent index for the
    // current Sparse (so for any Gain and Range with that index).
    bool HoldsAngle(int32_t atan_index) const noexcept {
        return m_now.depth >= 1 && atan_index == m_now.atan_index;
    }

    // Brings back the setting before the current one if it has these bits.
    void Recall(uint32_t sparse, uint32_t gain, uint32_t range) noexcept {
        if (m_now.Holds(sparse, gain, range) || !m_before.Holds(sparse, gain, range)) return;
        const Entry now = m_now;
        m_now = m_before;
        m_before = now;
    }

    // Each stage's value for its inputs; the stages after it go stale.
    void SetSparse(uint32_t sparse, double f, double core) noexcept {
        Keep();
        m_now.sparse = sparse, m_now.f = f, m_now.core = core, m_now.atan_index = kNoIndex, m_now.depth = 1;
    }
    void SetGain(uint32_t gain, double h) noexcept {
        Keep();
        m_now.gain = gain, m_now.h = h, m_now.depth = 2;
    }
    // atan_index: the arctangent's index w comes from, or kNoIndex.
    void SetRange(uint32_t range, double w, int32_t atan_index) noexcept {
        Keep();
        m_now.range = range, m_now.w = w, m_now.atan_index = atan_index, m_now.depth = 3;
    }

    static constexpr int32_t kNoIndex = -1;

    // Forget everything, as when the tables change.
    void Invalidate() noexcept { m_now.depth = m_before.depth = 0; }

    double f() const noexcept { return m_now.f; }
    double core() const noexcept { return m_now.core; }
    double h() const noexcept { return m_now.h; }
    double w() const noexcept { return m_now.w; }

private:
    struct Entry {
        int32_t depth = 0;  // how many stages hold a value: 0 to 3
        uint32_t sparse = 0, gain = 0, range = 0;
        double f = 0.0;     // 1 - 2^(-10 Sparse)
        double core = 0.0;  // FastTan(pi/2 f)
        double h = 0.0;     // scale of the distribution's core
        double w = 0.0;     // angle scale of the draw
        int32_t atan_index = kNoIndex;  // the arctangent's index w comes from, if known

        bool Holds(uint32_t s, uint32_t g, uint32_t r) const noexcept {
            return depth == 3 && s == sparse && g == gain && r == range;
        }
    };

    // A whole setting about to change is kept as the one before. Field by
    // field, each load as wide as the store that wrote it: a wider load
    // spanning the last block's stores, still on their way to memory, would
    // wait for them. The fences (they emit no instruction) keep the compiler
    // from merging neighbouring fields' copies into such loads. Sparse, f and
    // the core tangent are copied as the compiler likes: they change only
    // with Sparse, so they are seldom the last block's stores
    // (docs/performance.md, "Measurement notes").
    void Keep() noexcept {
        if (m_now.depth != 3) return;
        m_before.depth = 3;
        m_before.sparse = m_now.sparse, m_before.f = m_now.f, m_before.core = m_now.core;
        m_before.gain = m_now.gain;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        m_before.range = m_now.range;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        m_before.atan_index = m_now.atan_index;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        m_before.h = m_now.h;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        m_before.w = m_now.w;
    }

    Entry m_now, m_before;
};

}  // namespace noise

#endif
