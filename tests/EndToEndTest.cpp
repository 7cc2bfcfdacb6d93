#include <gtest/gtest.h>

#include "PluginLibrary.h"

TEST(Smoke, Loads) {
    std::string error;
    auto lib = zthost::PluginLibrary::Load(KRAKLE_MODULE_FILE, error);
    ASSERT_TRUE(lib) << error;
}
