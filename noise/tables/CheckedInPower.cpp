// f where the fast power path leaves the decision, from the rule with its
// checked-in exceptions (math/GlibcPower.h: what glibc's pow gives on Linux
// x86-64), without calling any pow: every format but the modular host's
// module plays the same samples on every system. krakle_power_exceptions
// --check keeps it what glibc gives.
#include "noise/math/GlibcPower.h"
#include "noise/math/SparseCurve.h"

// glibc's pow lies up to 2^-7.3 ulp past half an ulp from the exact value:
// the fast path decides only where that cannot matter when its margin is
// wider than that (and its own error) by far.
static_assert(noise::detail::kMargin >= 0x1p-5, "the fast power path decides only where glibc's pow agrees");

double noise::UndecidedSparseCurve(double s) noexcept { return GlibcSparseCurve(s, GlibcPowerExceptions()); }
