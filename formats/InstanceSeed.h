// Seeds for instances that keep a random state of their own (the wrappers
// for other plug-in formats). Seed N from 1 to kMaxSeed starts the sequence
// at state N, so seed 1 gives the samples the ZT module gives on a fresh
// thread. Seed 0 asks for a sequence of the instance's own, different from
// every other instance's in the process.
#ifndef KRAKLE_NOISE_INSTANCESEED_H
#define KRAKLE_NOISE_INSTANCESEED_H

#include <cstdint>

namespace noise {

// The largest seed: every whole number up to it is exact in a float control.
constexpr uint32_t kMaxSeed = 16777216;

// A control's value as a seed: truncated toward zero; NaN and values below 1
// give 0 (a sequence of its own), values above kMaxSeed give kMaxSeed.
uint32_t SeedFromControl(float value) noexcept;

// The starting state for a seed: N itself for N >= 1, a fresh UniqueState()
// for 0. Not for the audio thread when the seed is 0 (see UniqueState).
uint32_t StateForSeed(uint32_t seed) noexcept;

// The state after draws draws from state, in O(log draws): each draw is the
// affine step x -> 214013 x + 2531011 (mod 2^32), and the steps compose by
// squaring. AdvanceState(s, 1) is one draw; AdvanceState(s, 0) is s.
uint32_t AdvanceState(uint32_t state, uint64_t draws) noexcept;

// The state of a second sequence that goes with the one starting at state:
// a bijection of state that lands far from it on the generator's cycle, so
// that a stereo pair from one seed is two independent streams. (Offsets of a
// power of two would not do: the draws keep bits 16 to 30 of the state, and
// a jump of 2^31 draws changes bit 31 alone.)
uint32_t PartnerState(uint32_t state) noexcept;

// A state no other call in this process returned (for the first 2^32 calls):
// a process-wide atomic counter, mixed with a value drawn once per process
// from std::random_device (or the clock where that fails), so that two
// processes differ too. The first call in a process draws that value and is
// not real-time safe; call it when an instance is made or activated.
uint32_t UniqueState() noexcept;

}  // namespace noise

#endif
