// --set NAME=VALUE against the pins the built module describes.
#include <gtest/gtest.h>

#include "ModuleDescription.h"
#include "PinSettings.h"
#include "ZthostError.h"

namespace {

using namespace zthost;

// Resolves settings against a real module instead of a made-up pin list: SetUp loads the built
// library anew for each test and describes its first module, and the tests pass that description
// to ResolvePinSettings and FindPin. The expected names, indexes and defaults are therefore those
// of that module and change with it.
class PinSettings : public ::testing::Test {
protected:
    void SetUp() override {
        library = LoadPluginLibrary(KRAKLE_MODULE_FILE);
        module = DescribeModule(*library, 0);
    }
    std::string ErrorOf(const std::vector<std::string>& settings) {
        try {
            ResolvePinSettings(module, settings);
        } catch (const ZthostError& error) {
            return error.what();
        }
        return "";
    }
    // Declared before module, so it is destroyed after it.
    std::unique_ptr<testhost::PluginLibrary> library;
    ModuleDescription module;
};

TEST_F(PinSettings, InputsTakeTheirDefaultTextsUnlessSet) {
    // Sparse is set first but comes out last: feeds follow the order of the pins, not that of the
    // settings.
    const std::vector<PinFeed> feeds = ResolvePinSettings(module, {"SPARSE=0.4", "0=2:3"});
    ASSERT_EQ(feeds.size(), 3u);  // Out is no input
    EXPECT_EQ(feeds[0].name, "Gain");
    EXPECT_EQ(feeds[0].source.kind(), PinSource::Kind::Ramp);
    EXPECT_FALSE(feeds[0].from_default);
    EXPECT_EQ(feeds[1].name, "Range");
    EXPECT_TRUE(feeds[1].from_default);
    EXPECT_EQ(feeds[1].source.constant(), 10.0);
    EXPECT_EQ(feeds[2].name, "Sparse");
    EXPECT_EQ(feeds[2].source.constant(), 0.4);
    // With no settings, each input still gets a feed; 7 is the default of Sparse.
    EXPECT_EQ(ResolvePinSettings(module, {})[2].source.constant(), 7.0);
}

TEST_F(PinSettings, PinsAreFoundByNameInAnyCaseOrByIndex) {
    EXPECT_EQ(FindPin(module, "gain").index, 0);
    EXPECT_EQ(FindPin(module, "RaNgE").index, 1);
    EXPECT_EQ(FindPin(module, "2").name, "Sparse");
    // FindPin finds outputs too; it is ResolvePinSettings that refuses to set them.
    EXPECT_EQ(FindPin(module, "3").name, "Out");
}

TEST_F(PinSettings, Refusals) {
    // Gain and gain count as the same pin, so duplicates are judged after the lookup, not by
    // spelling.
    const struct {
        std::vector<std::string> settings;
        const char* named;
    } cases[] = {
        {{"Volume=1"}, "unknown pin 'Volume'; the pins of Krakle are: 0 Gain, 1 Range, 2 Sparse, 3 Out"},
        {{"4=1"}, "unknown pin '4'"},
        {{"-1=1"}, "unknown pin '-1'"},
        {{"Out=1"}, "'Out' is an output"},
        {{"Gain=1", "gain=2"}, "'Gain' is set twice"},
        {{"Gain"}, "--set Gain: expected NAME=VALUE"},
        {{"=5"}, "expected NAME=VALUE"},
        {{"Gain=loud"}, "--set Gain=loud: 'loud' is not a number"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.settings);
        EXPECT_NE(error.find(c.named), std::string::npos) << c.settings[0] << " -> " << error;
    }
}

}  // namespace
