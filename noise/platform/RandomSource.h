// The noise module's random source: a 32-bit linear congruential generator
// with one state per thread, starting at 1 on every thread and never
// reseeded. All objects processing on one thread draw from that thread's
// sequence, in the order of the host's calls.
#ifndef KRAKLE_NOISE_RANDOMSOURCE_H
#define KRAKLE_NOISE_RANDOMSOURCE_H

#include <cstdint>

#include "noise/platform/ThreadSlot.h"

namespace noise {

// One step: returns the draw (0 to 32767) and advances state.
inline int32_t NextDraw(uint32_t& state) noexcept {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFFu);
}

// The calling thread's state, for a routine that keeps it in a register for a
// block and writes it back once. Neither allocates nor locks. The slot
// starts at 0 on every thread; the state is kept XOR 1 so that a fresh
// thread's state reads 1.
//   Domain: any thread, any state.
//   Result: a per-thread state that starts at 1 and keeps what was last
//     stored on that thread, as a thread_local initialised to 1 would.
//   Proof: tests/NoiseTest.cpp,
//     NoiseSamples.RandomSequenceStartsAtOneOnEveryThreadAndSkipsEmptyCalls
//     and ObjectsOnOneThreadShareItsSequence (every target, win32 under
//     wine with the slot in the thread environment block).
inline uint32_t LoadThreadRandomState() noexcept { return platform::ReadThreadSlot() ^ 1u; }
inline void StoreThreadRandomState(uint32_t state) noexcept { platform::WriteThreadSlot(state ^ 1u); }

}  // namespace noise

#endif
