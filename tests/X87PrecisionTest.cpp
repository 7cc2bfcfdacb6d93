// The x87 precision guard (32-bit Windows, where the C runtime's pow is x87
// code): 53 bits inside, the caller's control word back after; the sparse
// curve, which calls pow inside one, gives pow's 53-bit results to a caller
// at 64 bits.
#include <gtest/gtest.h>

#include "noise/math/SparseCurve.h"
#include "noise/platform/X87Precision.h"
#include "host/testhost/Bits.h"

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#include <float.h>

#include <cmath>

namespace {

unsigned ControlWord() { return _controlfp(0, 0); }

TEST(X87DoublePrecision, SetsDoublePrecisionAndGivesTheCallersWordBack) {
    const unsigned before = ControlWord();
    for (unsigned precision : {_PC_24, _PC_53, _PC_64}) {
        for (unsigned rounding : {_RC_NEAR, _RC_CHOP}) {
            _controlfp(precision | rounding, _MCW_PC | _MCW_RC);
            const unsigned caller = ControlWord();
            {
                const noise::X87DoublePrecision double_precision;
                EXPECT_EQ(ControlWord() & _MCW_PC, static_cast<unsigned>(_PC_53));
                EXPECT_EQ(ControlWord() & ~_MCW_PC, caller & ~_MCW_PC) << precision << " " << rounding;
            }
            EXPECT_EQ(ControlWord(), caller) << precision << " " << rounding;
        }
    }
    _controlfp(before, _MCW_PC | _MCW_RC);
}

TEST(X87DoublePrecision, TheSparseCurveGivesACallerAt64BitsThePowerFunctionsDoubleResults) {
    // Sparse values where pow decides f (the fast value is too close to a
    // rounding boundary) and its result follows the precision control.
    struct Case {
        float sparse;
        double f53;
        double f64;
    };
    const Case cases[] = {
        {0x1.99cac4p-4f, 0x1.00154bc19ed5p-1, 0x1.00154bc19ed4fp-1},
        {0x1.99fdfep-4f, 0x1.002b7a280472cp-1, 0x1.002b7a280472dp-1},
        {0x1.9a49bcp-4f, 0x1.004c428f5452p-1, 0x1.004c428f5451fp-1},
        {0x1.2776fep-57f, 0x1p-53, 0.0},
    };
    const unsigned before = ControlWord();
    _controlfp(_PC_64, _MCW_PC);
    const unsigned caller = ControlWord();
    for (const Case& c : cases) {
        const double s = static_cast<double>(c.sparse) * 10.0;
        EXPECT_EQ(BitsOf(1.0 - std::pow(2.0, -s)), BitsOf(c.f64)) << c.sparse << ": not a value that shows the guard";
        EXPECT_EQ(BitsOf(noise::SparseCurve(s)), BitsOf(c.f53)) << c.sparse;
        EXPECT_EQ(ControlWord(), caller) << c.sparse;
    }
    _controlfp(before, _MCW_PC);
}

}  // namespace
#endif
