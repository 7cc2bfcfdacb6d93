// f = 1 - 2^(-s) with the bits glibc's pow gives on Linux x86-64 (the FMA
// variant, which a processor with FMA runs), without calling any pow: the
// power step of every format but the modular host's module, so that they
// play the same samples on every system and processor, whatever its C
// library.
//
// The rule: 2^(-s) from PreciseExp2Minus rounded to the nearest double, and
// where glibc's pow rounds the other way (about 228,000 of the 2^32 float
// Sparse patterns, all within a hair of a rounding boundary), the other
// neighbour, the one on the exact value's side. Those patterns are the
// checked-in exceptions (tables/GlibcPowerExceptions.h, written and checked
// by krakle_power_exceptions).
#ifndef KRAKLE_NOISE_MATH_GLIBCPOWER_H
#define KRAKLE_NOISE_MATH_GLIBCPOWER_H

#include <cstdint>

namespace noise {

// The exceptions as the lookup reads them: the sorted float Sparse patterns,
// every stride-th as a checkpoint with its offset in steps, and between them
// the differences from one pattern to the next, one uint16 each, or 0
// followed by the difference as two uint16 halves, high first.
struct PowerExceptionTable {
    int32_t stride;
    const uint32_t* checkpoint_patterns;
    const uint32_t* checkpoint_offsets;
    int32_t checkpoints;
    const uint16_t* steps;
    int32_t exceptions;
};

// The checked-in table.
PowerExceptionTable GlibcPowerExceptions() noexcept;

// Whether pattern is one of table's exceptions.
//   Domain: any table as the generator writes it (sorted, unique), any pattern.
//   Result: true exactly for the listed patterns.
//   Proof: krakle_power_exceptions --check (noise/tables/generators/), which
//     looks every exception up and checks every float Sparse pattern's f.
bool IsPowerException(const PowerExceptionTable& table, uint32_t pattern) noexcept;

// The rule for one s, with the other neighbour taken where flip is true.
// Special values: NaN gives glibc's NaN (the payload quieted, the sign of
// -s); s of 64 and up 1.0; -s of 1024 and up -infinity; -1024 < s <= -1000
// is computed at s + 128 and scaled back by 2^128, exactly.
double GlibcSparseCurveRule(double s, bool flip) noexcept;

// f for any double s: the rule, flipped where s is ten times a float whose
// pattern is in table.
//   Domain: every double s.
//   Result: for s ten times a float (every s the noise arithmetic forms),
//     the bits of 1.0 - pow(2.0, -s) with glibc's x86-64 pow (FMA variant);
//     for other s, the same rule without exceptions.
//   Proof: krakle_power_exceptions --check over all 2^32 float Sparse
//     patterns (scripts/prove-power.sh; CTest's noise_power_exceptions_sampled
//     every 4099th and every exception), on each target against glibc's
//     digest of the same patterns.
double GlibcSparseCurve(double s, const PowerExceptionTable& table) noexcept;

}  // namespace noise

#endif
