#include "NoiseGenerator.h"

#include "LookupTables.h"

namespace noise {

void NoiseGenerator::Start() noexcept {
    EnsureLookupTables();
    Forget();
}

void NoiseGenerator::Forget() noexcept {
    m_memo.Invalidate();
    m_angle_scales.Invalidate();
    m_held_samples.Invalidate();
}

}  // namespace noise
