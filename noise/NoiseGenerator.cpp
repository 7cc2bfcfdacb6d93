#include "NoiseGenerator.h"

#include "LookupTables.h"

namespace noise {

void NoiseGenerator::Start() noexcept {
    EnsureLookupTables();
    Forget();
}

void NoiseGenerator::Forget() noexcept {
    m_caches.Invalidate();
}

}  // namespace noise
