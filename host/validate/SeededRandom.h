// The validator's random numbers: one 64-bit seed gives the same sequence on
// every target (no standard-library distribution in between), so a run can be
// repeated exactly with --seed.
#ifndef ZTVALIDATE_SEEDEDRANDOM_H
#define ZTVALIDATE_SEEDEDRANDOM_H

#include <cstdint>
#include <cstring>

#include "host/testhost/Bits.h"

namespace ztvalidate {

class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed) : m_state(seed) {}

    // splitmix64: every seed, 0 included, gives a full-quality sequence.
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t Next32() { return static_cast<uint32_t>(Next() >> 32); }
    // An integer in [low, high], both included.
    int64_t Between(int64_t low, int64_t high) {
        const uint64_t span = static_cast<uint64_t>(high - low) + 1;
        return span == 0 ? static_cast<int64_t>(Next()) : low + static_cast<int64_t>(Next() % span);
    }
    // A double in [low, high).
    double Uniform(double low, double high) {
        return low + (high - low) * (static_cast<double>(Next() >> 11) / 9007199254740992.0);
    }
    bool Chance(int percent) { return Between(0, 99) < percent; }
    // Any 32 bits as a float: NaNs, infinities and subnormals included.
    float AnyFloat() {
        return FloatOf(Next32());
    }
    template <class T, std::size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Next() % N];
    }
    // A new generator for a sub-task, independent of later draws from this one.
    SeededRandom Split() { return SeededRandom(Next()); }

private:
    uint64_t m_state;
};

}  // namespace ztvalidate

#endif
