// How both builds walk their tables: one region at a time, while x is below
// the region's bound storing f(x) and stepping on, x carrying over from one
// region into the next. What f gives is the table source's choice.
#ifndef KRAKLE_NOISE_TABLES_TABLEBUILD_H
#define KRAKLE_NOISE_TABLES_TABLEBUILD_H

#include <cstdint>

#include "noise/LookupTables.h"

namespace lookup {

template <class F, int Size>
void FillRegion(double (&table)[Size], int& i, double& x, double bound, double step, F& f) {
    while (x < bound && i < Size) {
        table[i] = f(x);
        ++i;
        x += step;
    }
}

// A table's three regions: while x is below bound, a step of step.
struct TableRegion {
    double bound;
    double step;
};

// Fills table through its regions from x = 0, f giving the entries; returns
// the number of entries written.
template <int Size, class F>
int BuildTableFrom(double (&table)[Size], const TableRegion (&regions)[3], F& f) {
    double x = 0.0;
    int i = 0;
    for (const TableRegion& region : regions) FillRegion(table, i, x, region.bound, region.step, f);
    return i;
}

// The tangent table, and TanTableLast set to the last entry written.
template <class F>
void BuildTanTableFrom(F& f) {
    constexpr TableRegion regions[3] = {{kTanBound1, kTanStep1}, {kTanBound2, kTanStep2}, {kTanBound3, kTanStep3}};
    TanTableLast = BuildTableFrom(TanTable, regions, f) - 1;
}

// The arctangent table; no count is stored.
template <class F>
void BuildAtanTableFrom(F& f) {
    constexpr TableRegion regions[3] = {{kAtanBound1, kAtanStep1}, {kAtanBound2, kAtanStep2}, {kAtanBound3, kAtanStep3}};
    BuildTableFrom(AtanTable, regions, f);
}

}  // namespace lookup

#endif
