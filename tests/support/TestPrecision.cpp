// Test programs on 32-bit Windows run at the x87 precision of a Windows host's
// threads: 53 bits, as new Windows threads start and as loading the plug-in
// sets it. mingw's runtime starts a program's main thread (and the threads it
// creates, see FreshThread.h) at 64 bits, and the C runtime's tan, atan and
// pow follow that setting, in the reference models as in the library.
#include <gtest/gtest.h>

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#include <float.h>

namespace {

class DoublePrecision : public ::testing::Environment {
public:
    void SetUp() override { _controlfp(_PC_53, _MCW_PC); }
};

const ::testing::Environment* const kDoublePrecision =
    ::testing::AddGlobalTestEnvironment(new DoublePrecision);

}  // namespace
#endif
