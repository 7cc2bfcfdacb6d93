// Bit patterns of floats and doubles, for comparisons to the bit (which tell
// -0 from +0 and one NaN from another), and for building values from them.
// The helpers are the noise routine's own; the host side and the tests use
// them by these names.
#ifndef HOST_TESTHOST_BITS_H
#define HOST_TESTHOST_BITS_H

#include <cmath>

#include "noise/math/NoiseBits.h"

using noise::BitsOf;
using noise::DoubleOf;
using noise::FloatOf;

// True when two output samples agree: the same bits, or both not a number.
inline bool SameSample(float a, float b) { return (std::isnan(a) && std::isnan(b)) || BitsOf(a) == BitsOf(b); }

#endif
