// The inputs the noise benchmarks feed the module: six kinds of Gain, Range
// and Sparse, laid out as a ring of blocks that the host hands out one after
// the other, each block with its own buffers, as a host's graph does.
#ifndef KRAKLE_BENCH_BENCHINPUTS_H
#define KRAKLE_BENCH_BENCHINPUTS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

enum class InputKind {
    kConstant,        // the pins' defaults on every sample: Gain 10, Range 10, Sparse 7
    kConstantSparse,  // Gain 10, Range 10, Sparse 0.3 on every sample
    kHeldSteps,       // constant within a block, a different Gain in every block of the ring
    kGainVarying,     // an envelope on Gain, Range and Sparse constant
    kRangeVarying,    // an envelope on Range, Gain and Sparse constant
    kAllVarying,      // Gain, Range and Sparse all different on every sample
};

constexpr InputKind kInputKinds[] = {InputKind::kConstant,    InputKind::kConstantSparse, InputKind::kHeldSteps,
                                     InputKind::kGainVarying, InputKind::kRangeVarying,   InputKind::kAllVarying};

inline const char* NameOf(InputKind kind) {
    switch (kind) {
    case InputKind::kConstant: return "constant";
    case InputKind::kConstantSparse: return "constant_sparse0.3";
    case InputKind::kHeldSteps: return "held_steps";
    case InputKind::kGainVarying: return "gain_varying";
    case InputKind::kRangeVarying: return "range_varying";
    case InputKind::kAllVarying: return "all_varying";
    }
    return "";
}

// Blocks of size samples, about 8192 samples in all (at least two blocks),
// so every case and the floor loop touch the same amount of memory, which
// stays in the second-level cache. Varying inputs take a new float on every
// sample of the ring (the module caches on the sample before), held steps a
// new Gain in every block, so no setting stays for longer than one block.
class BlockRing {
public:
    BlockRing(InputKind kind, int32_t size)
        : m_size(size), m_blocks(BlocksFor(size)),
          m_gain(Samples(), 10.0f), m_range(Samples(), 10.0f), m_sparse(Samples(), 7.0f), m_out(Samples()) {
        const size_t n = Samples();
        for (size_t i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            switch (kind) {
            case InputKind::kConstant: break;
            case InputKind::kConstantSparse: m_sparse[i] = 0.3f; break;
            case InputKind::kHeldSteps: {
                const size_t block = i / static_cast<size_t>(m_size);
                m_gain[i] = 10.0f - 5.0f * static_cast<float>(block) / static_cast<float>(m_blocks);
                break;
            }
            case InputKind::kGainVarying: m_gain[i] = 0.5f + 9.5f * t; break;
            case InputKind::kRangeVarying: m_range[i] = 1.0f + 9.0f * t; break;
            case InputKind::kAllVarying:
                m_gain[i] = 0.5f + 9.5f * t;
                m_range[i] = 1.0f + 9.0f * t;
                m_sparse[i] = 0.05f + 1.5f * t;
                break;
            }
        }
    }

    static int32_t BlocksFor(int32_t size) { return std::max(2, 8192 / std::max(size, 1)); }

    int32_t size() const { return m_size; }
    int32_t blocks() const { return m_blocks; }
    float* Gain(int32_t block) { return &m_gain[Offset(block)]; }
    float* Range(int32_t block) { return &m_range[Offset(block)]; }
    float* Sparse(int32_t block) { return &m_sparse[Offset(block)]; }
    float* Out(int32_t block) { return &m_out[Offset(block)]; }
    // The block after block, round the ring.
    int32_t Next(int32_t block) const { return block + 1 == m_blocks ? 0 : block + 1; }

private:
    size_t Samples() const { return static_cast<size_t>(m_size) * static_cast<size_t>(m_blocks); }
    size_t Offset(int32_t block) const { return static_cast<size_t>(block) * static_cast<size_t>(m_size); }

    int32_t m_size;
    int32_t m_blocks;
    std::vector<float> m_gain, m_range, m_sparse, m_out;
};

}  // namespace bench

#endif
