#include "noise/LookupTables.h"

#include "noise/platform/X87Precision.h"

double TanTable[kTanTableSize];
int32_t TanTableLast;
double AtanTable[kAtanTableSize];

// BuildTanTable and BuildAtanTable are the table source's: tables/PlatformTables.cpp
// (the platform's tan and atan) or tables/CheckedInTables.cpp (the checked-in bits).

void EnsureLookupTables() noexcept {
    // A function-local static is initialised exactly once, and every later
    // caller waits for that initialisation to finish. The entries are the
    // double-precision functions' whatever the caller's x87 precision.
    static const bool built = [] {
        const noise::X87DoublePrecision double_precision;
        BuildTanTable();
        BuildAtanTable();
        return true;
    }();
    (void)built;
}

double FastTan(double x) noexcept {
    using namespace lookup;
    if (x < 0.0) return -FastTan(-x);
    if (!(x >= 0.0)) return TanTable[0];  // NaN

    // Saturate at the last entry but one; guards the index before the build too.
    const int32_t limit = TanTableLast > 0 ? TanTableLast - 1 : 0;
    int32_t index;
    if (x < kTanBound1) {
        index = static_cast<int32_t>(x / kTanStep1);
    } else if (x < kTanBound2) {
        index = kTanOffset2 + static_cast<int32_t>((x - kTanBound1) / kTanStep2);
    } else {
        // The quotient is unbounded (infinity included): compare before converting.
        const double q = (x - kTanBound2) / kTanStep3;
        index = q < static_cast<double>(limit - kTanOffset3) ? kTanOffset3 + static_cast<int32_t>(q) : limit;
    }
    if (index >= TanTableLast) index = limit;
    return TanTable[index];
}

double FastAtan(double x) noexcept {
    using namespace lookup;
    if (!(x >= 0.0)) return AtanTable[0];  // negative or NaN
    int32_t index;
    if (x < kAtanBound1) {
        index = static_cast<int32_t>(x / kAtanStep1);
    } else if (x < kAtanBound2) {
        index = kAtanOffset2 + static_cast<int32_t>((x - kAtanBound1) / kAtanStep2);
    } else if (x < kAtanBound3) {
        index = kAtanOffset3 + static_cast<int32_t>((x - kAtanBound2) / kAtanStep3);
    } else {
        index = kAtanLastIndex;
    }
    return AtanTable[index];
}
