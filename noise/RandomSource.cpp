#include "RandomSource.h"

#include "ThreadSlot.h"

namespace noise {

// The slot starts at 0 on every thread; the state is kept XOR 1 so that a
// fresh thread's state reads 1.
uint32_t LoadThreadRandomState() noexcept { return platform::ReadThreadSlot() ^ 1u; }

void StoreThreadRandomState(uint32_t state) noexcept { platform::WriteThreadSlot(state ^ 1u); }

}  // namespace noise
