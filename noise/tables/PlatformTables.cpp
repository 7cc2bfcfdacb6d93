// The tables from this platform's own tan and atan: the modular host's module
// builds them so, and its entries are whatever the platform's functions give.
#include <cmath>

#include "noise/LookupTables.h"
#include "noise/tables/TableBuild.h"

void BuildTanTable() noexcept {
    auto tan = [](double x) { return std::tan(x); };
    lookup::BuildTanTableFrom(tan);
}

void BuildAtanTable() noexcept {
    auto atan = [](double x) { return std::atan(x); };
    lookup::BuildAtanTableFrom(atan);
}
