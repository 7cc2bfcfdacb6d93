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

// Two steps at once, each from the state before them (the second by the
// squared step), so a loop advancing by two has half the dependency chain.
// The same draws as two NextDraw calls.
inline void NextTwoDraws(uint32_t& state, int32_t& first, int32_t& second) noexcept {
    constexpr uint32_t kMultiplier2 = static_cast<uint32_t>(uint64_t{214013} * 214013u);
    constexpr uint32_t kIncrement2 = static_cast<uint32_t>(uint64_t{2531011} * 214013u + 2531011u);
    const uint32_t one = state * 214013u + 2531011u;
    state = state * kMultiplier2 + kIncrement2;
    first = static_cast<int32_t>((one >> 16) & 0x7FFFu);
    second = static_cast<int32_t>((state >> 16) & 0x7FFFu);
}

// The calling thread's state, for a routine that keeps it in a register for a
// block and writes it back once. Neither allocates nor locks.
uint32_t LoadThreadRandomState() noexcept;
void StoreThreadRandomState(uint32_t state) noexcept;

}  // namespace noise

#endif
