// f from this platform's pow where the fast power path leaves the decision:
// the modular host's module's output follows that function's last bits.
#include "noise/math/SparseCurve.h"

double noise::UndecidedSparseCurve(double s) noexcept { return detail::PlatformSparseCurve(s); }
