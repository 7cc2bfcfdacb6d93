// The noise module's random source: a 32-bit linear congruential generator
// with one state per thread, starting at 1 on every thread and never
// reseeded. All objects processing on one thread draw from that thread's
// sequence, in the order of the host's calls.
#ifndef KRAKLE_NOISE_RANDOMSOURCE_H
#define KRAKLE_NOISE_RANDOMSOURCE_H

#include <cstdint>

namespace noise {

// One step: returns the draw (0 to 32767) and advances state.
inline int32_t NextDraw(uint32_t& state) noexcept {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFFu);
}

// The calling thread's state, for a routine that keeps it in a register for a
// block and writes it back once. Neither allocates nor locks.
uint32_t LoadThreadRandomState() noexcept;
void StoreThreadRandomState(uint32_t state) noexcept;

}  // namespace noise

#endif
