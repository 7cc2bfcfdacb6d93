// The tangent and arctangent tables the noise arithmetic reads, and their
// lookups. Each table samples its function at three resolutions; a lookup
// returns the entry of the cell that holds its argument, without
// interpolation. The entries, the entry counts and the lookups' index
// arithmetic (whose offsets differ from the layout in places) shape the
// module's output, so they are reproduced exactly.
#ifndef KRAKLE_NOISE_LOOKUPTABLES_H
#define KRAKLE_NOISE_LOOKUPTABLES_H

#include <cstdint>

#include "noise/NoiseConstants.h"

constexpr int kTanTableSize = 2882;   // entries BuildTanTable writes
constexpr int kAtanTableSize = 3100;  // room; BuildAtanTable writes 0-2998

// Shared by all module objects; zero at load, written only by the builds.
extern double TanTable[kTanTableSize];
extern int32_t TanTableLast;  // index of the last entry written: 2881
extern double AtanTable[kAtanTableSize];

// Fill the tables from the library's table source: the platform's tan and
// atan (the modular host's module) or the checked-in bits (every other
// format), whichever table library the program links. Not safe against
// concurrent readers: modules go through EnsureLookupTables instead.
void BuildTanTable() noexcept;
void BuildAtanTable() noexcept;

// Builds both tables once per process, thread-safely; later calls return at
// once. Stands in for the rebuild on every Open, which would write the same
// values.
//   Domain: any thread, any x87 precision of the caller, any number of calls.
//   Result: the tables BuildTanTable and BuildAtanTable write at 53-bit
//     precision, to the bit, and TanTableLast 2881.
//   Proof: tests/LookupTablesTest.cpp, Tables.HaveTheirEntryCountsAndEntries
//     (every entry against the model's build) and
//     Tables.RebuildingGivesTheSameBits; the caller at 64 bits:
//     tests/EndToEndTest.cpp (win32),
//     WindowsLoad.ACallerAtAnyX87PrecisionGetsTheSamplesOfOneAt53AndItsControlWordBack.
void EnsureLookupTables() noexcept;

// Tangent in radians from TanTable: odd symmetry for negative x, entry 0 for
// NaN, saturating at entry TanTableLast - 1 for any large x, infinity included.
//   Proof: tests/LookupTablesTest.cpp, Tables.FastTanAtItsEdgesAndBeyond,
//     Tables.ExampleLookups and Tables.LookupsAgreeWithTheModelEverywhere
//     (against the lookups of model/ReferenceNoise.h).
double FastTan(double x) noexcept;

// Arctangent from AtanTable: entry 0 for negative x and NaN, entry 2998 from
// 12706205 upward, infinity included.
//   Proof: tests/LookupTablesTest.cpp, Tables.FastAtanAtItsEdgesAndBeyond and
//     the two tests named for FastTan.
double FastAtan(double x) noexcept;

// The constants of both tables: single-precision values widened to double.
namespace lookup {
constexpr double kTanStep1 = 0.0015707963611930609;
constexpr double kTanBound1 = 1.49225652217865;
constexpr double kTanStep2 = 7.853981514927e-05;
constexpr double kTanBound2 = 1.5668693780899048;
constexpr double kTanStep3 = 3.9269907574635e-06;
constexpr double kTanBound3 = noise::kHalfPi;
constexpr double kAtanStep1 = 0.012706204317510128;
constexpr double kAtanBound1 = 12.706204414367676;
constexpr double kAtanStep2 = 12.706204414367676;
constexpr double kAtanBound2 = 12706.205078125;
constexpr double kAtanStep3 = 12706.205078125;
constexpr double kAtanBound3 = 12706205.0;
// Where each lookup region starts in its table (not always where the build put it).
constexpr int kTanOffset2 = 950;
constexpr int kTanOffset3 = 1900;
constexpr int kAtanOffset2 = 1000;
constexpr int kAtanOffset3 = 2000;
constexpr int kAtanLastIndex = 2998;
// The entry FastTan saturates at: TanTableLast - 1 once the table is built.
constexpr int kTanSaturatedIndex = kTanTableSize - 2;
}  // namespace lookup

#endif
