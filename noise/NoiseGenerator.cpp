#include "NoiseGenerator.h"

#include "LookupTables.h"
#include "NoiseBlock.h"

namespace noise {

void NoiseGenerator::Start() noexcept {
    EnsureLookupTables();
    m_layers.Invalidate();
    m_held_samples.Invalidate();
}

void NoiseGenerator::Render(const float* gain, const float* range, const float* sparse, float* out,
                            int32_t count, uint32_t& state) noexcept {
    if (count <= 0) return;
    state = RenderNoiseBlock(m_layers, m_held_samples, gain, range, sparse, out, count, state);
    // Layers computed before any table was built would go stale once it is.
    if (TanTableLast == 0) {
        m_layers.Invalidate();
        m_held_samples.Invalidate();
    }
}

}  // namespace noise
