#include "noise/LookupTables.h"

#include <cmath>

#include "noise/platform/X87Precision.h"

#if defined(KRAKLE_GLIBC_TABLES)
#include "noise/math/NoiseBits.h"
#include "formats/web/tables/GlibcTables.h"
#endif

double TanTable[kTanTableSize];
int32_t TanTableLast;
double AtanTable[kAtanTableSize];

namespace {

// One region of a build: while x is below bound, store f(x) and step on.
// x carries over from one region into the next.
template <class F, int Size>
void FillRegion(double (&table)[Size], int& i, double& x, double bound, double step, F& f) {
    while (x < bound && i < Size) {
        table[i] = f(x);
        ++i;
        x += step;
    }
}

#if defined(KRAKLE_GLIBC_TABLES)
// The n-th entry glibc gives, in place of this platform's function at x (the
// same arguments, accumulated the same way), so that the browser build's
// samples are the native ones. The patterns are checked against glibc by
// web_table_patterns --check (native tests), the samples against the native
// module's by the browser tests (scripts/ci-web.sh).
struct GlibcEntries {
    const uint64_t* patterns;
    int count;
    int next;
    double operator()(double) noexcept { return next < count ? noise::DoubleOf(patterns[next++]) : 0.0; }
};
#endif

}  // namespace

void BuildTanTable() noexcept {
    using namespace lookup;
#if defined(KRAKLE_GLIBC_TABLES)
    GlibcEntries tan{glibc_tables::kTan, glibc_tables::kTanCount, 0};
#else
    auto tan = [](double x) { return std::tan(x); };
#endif
    double x = 0.0;
    int i = 0;
    FillRegion(TanTable, i, x, kTanBound1, kTanStep1, tan);
    FillRegion(TanTable, i, x, kTanBound2, kTanStep2, tan);
    FillRegion(TanTable, i, x, kTanBound3, kTanStep3, tan);
    TanTableLast = i - 1;
}

void BuildAtanTable() noexcept {
    using namespace lookup;
#if defined(KRAKLE_GLIBC_TABLES)
    GlibcEntries atan{glibc_tables::kAtan, glibc_tables::kAtanCount, 0};
#else
    auto atan = [](double x) { return std::atan(x); };
#endif
    double x = 0.0;
    int i = 0;
    FillRegion(AtanTable, i, x, kAtanBound1, kAtanStep1, atan);
    FillRegion(AtanTable, i, x, kAtanBound2, kAtanStep2, atan);
    FillRegion(AtanTable, i, x, kAtanBound3, kAtanStep3, atan);
}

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
