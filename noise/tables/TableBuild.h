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

// The tangent table through its three regions, f giving the entries, and
// TanTableLast set to the last entry written.
template <class F>
void BuildTanTableFrom(F& f) {
    double x = 0.0;
    int i = 0;
    FillRegion(TanTable, i, x, kTanBound1, kTanStep1, f);
    FillRegion(TanTable, i, x, kTanBound2, kTanStep2, f);
    FillRegion(TanTable, i, x, kTanBound3, kTanStep3, f);
    TanTableLast = i - 1;
}

// The arctangent table through its three regions; no count is stored.
template <class F>
void BuildAtanTableFrom(F& f) {
    double x = 0.0;
    int i = 0;
    FillRegion(AtanTable, i, x, kAtanBound1, kAtanStep1, f);
    FillRegion(AtanTable, i, x, kAtanBound2, kAtanStep2, f);
    FillRegion(AtanTable, i, x, kAtanBound3, kAtanStep3, f);
}

}  // namespace lookup

#endif
