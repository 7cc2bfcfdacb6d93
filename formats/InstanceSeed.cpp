#include "formats/InstanceSeed.h"

#include <atomic>
#include <chrono>
#include <random>

namespace noise {

namespace {

// A bijection of 32-bit words that spreads every input bit over the output.
uint32_t Mix(uint32_t x) noexcept {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

uint32_t ProcessKey() noexcept {
    static const uint32_t key = [] {
        uint32_t value = 0;
        try {
            std::random_device device;
            value = device();
        } catch (...) {
            value = 0;
        }
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        return value ^ Mix(static_cast<uint32_t>(ticks) ^ static_cast<uint32_t>(ticks >> 32));
    }();
    return key;
}

}  // namespace

uint32_t SeedFromControl(float value) noexcept {
    if (!(value >= 1.0f)) return 0;  // NaN, negative, below 1
    if (value >= static_cast<float>(kMaxSeed)) return kMaxSeed;
    return static_cast<uint32_t>(value);
}

uint32_t StateForSeed(uint32_t seed) noexcept {
    return seed == 0 ? UniqueState() : seed;
}

uint32_t AdvanceState(uint32_t state, uint64_t draws) noexcept {
    uint32_t multiplier = 1, increment = 0;           // the steps taken so far
    uint32_t step_multiplier = 214013u, step_increment = 2531011u;  // 2^k steps
    for (; draws != 0; draws >>= 1) {
        if (draws & 1) {
            multiplier *= step_multiplier;
            increment = increment * step_multiplier + step_increment;
        }
        step_increment = (step_multiplier + 1u) * step_increment;
        step_multiplier *= step_multiplier;
    }
    return multiplier * state + increment;
}

uint32_t PartnerState(uint32_t state) noexcept {
    return Mix(state ^ 0xA5A5A5A5u);
}

uint32_t UniqueState() noexcept {
    static std::atomic<uint32_t> counter{0};
    const uint32_t n = counter.fetch_add(1, std::memory_order_relaxed);
    // n times an odd number plus a key is a bijection of n, and so is Mix.
    return Mix(ProcessKey() + n * 0x9E3779B9u);
}

}  // namespace noise
