#include <gtest/gtest.h>

#include "boundary/Exports.h"

TEST(Smoke, Describes) {
    ModuleProperties p{};
    EXPECT_EQ(getModuleProperties(0, &p), 1);
}
