// The tables from the checked-in bits (GlibcTables.h: what glibc's tan and
// atan give on Linux x86-64), so that every format built on them plays the
// same samples on every system, whatever its C library. The same arguments
// are walked the same way; the n-th entry written is the n-th pattern.
// krakle_table_bits --check keeps the patterns what glibc gives.
#include "noise/LookupTables.h"
#include "noise/math/NoiseBits.h"
#include "noise/tables/GlibcTables.h"
#include "noise/tables/TableBuild.h"

namespace {

struct CheckedInEntries {
    const uint64_t* patterns;
    int count;
    int next;
    double operator()(double) noexcept { return next < count ? noise::DoubleOf(patterns[next++]) : 0.0; }
};

}  // namespace

void BuildTanTable() noexcept {
    CheckedInEntries tan{glibc_tables::kTan, glibc_tables::kTanCount, 0};
    lookup::BuildTanTableFrom(tan);
}

void BuildAtanTable() noexcept {
    CheckedInEntries atan{glibc_tables::kAtan, glibc_tables::kAtanCount, 0};
    lookup::BuildAtanTableFrom(atan);
}
