/*
 * Readies an instance: shared tables built, memo emptied.
 */
#include "noise/NoiseGenerator.h"

#include "noise/LookupTables.h"

namespace noise {

void NoiseGenerator::Start() noexcept {
    EnsureLookupTables();
    Forget();
}

// Render also calls this while TanTableLast is 0.
void NoiseGenerator::Forget() noexcept {
    m_memo.Invalidate();
}

}  // namespace noise
