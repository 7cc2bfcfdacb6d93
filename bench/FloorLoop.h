// The floor the noise routine is measured against: one random draw, one
// table read and one store per sample, the least a per-sample noise routine
// can do. The table holds one float for each of the 32768 draws.
#ifndef KRAKLE_BENCH_FLOORLOOP_H
#define KRAKLE_BENCH_FLOORLOOP_H

#include <cstdint>
#include <vector>

namespace bench {

class FloorLoop {
public:
    FloorLoop() : m_table(32768) {
        for (size_t k = 0; k < m_table.size(); ++k) m_table[k] = static_cast<float>(k) * (1.0f / 32768.0f) - 0.5f;
    }
    void Run(float* out, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            m_state = m_state * 214013u + 2531011u;
            out[i] = m_table[(m_state >> 16) & 0x7FFFu];
        }
    }

private:
    std::vector<float> m_table;
    uint32_t m_state = 1;
};

}  // namespace bench

#endif
