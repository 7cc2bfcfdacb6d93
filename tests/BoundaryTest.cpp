// The two exports and the records the host sees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boundary/Exports.h"
#include "noise/CauchyNoise.h"
#include "tests/support/RecordingHost.h"

namespace {

// A record pre-filled with a pattern, so untouched bytes can be seen.
ModuleProperties PatternedProperties() {
    ModuleProperties p;
    std::memset(&p, 0xA5, sizeof p);
    return p;
}

// The text split at its line feeds; a text not ended by one gets a last,
// unterminated piece, so a missing final line feed shows.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    if (begin < text.size()) lines.push_back(text.substr(begin) + "<no line feed>");
    return lines;
}

}  // namespace

TEST(GetModuleProperties, RefusesEveryIndexButZeroAndStillWritesFlags) {
    for (int32_t index : {1, -1, 2, INT32_MAX, INT32_MIN}) {
        ModuleProperties p = PatternedProperties();
        const ModuleProperties before = p;
        EXPECT_EQ(getModuleProperties(index, &p), 0) << index;
        EXPECT_EQ(p.flags, 0x802);
        EXPECT_EQ(p.name, before.name);
        EXPECT_EQ(p.identifier, before.identifier);
        EXPECT_EQ(p.about, before.about);
        EXPECT_EQ(0, std::memcmp(p.host_data, before.host_data, sizeof p.host_data));
    }
}

TEST(GetModuleProperties, DescribesKrakleAndKeepsTheHostsBytes) {
    ModuleProperties p = PatternedProperties();
    const ModuleProperties before = p;
    ASSERT_EQ(getModuleProperties(0, &p), 1);
    EXPECT_STREQ(p.name, "Krakle");
    EXPECT_STREQ(p.identifier, "REG Krakle");
    EXPECT_EQ(p.flags, 0x802);
    EXPECT_EQ(0, std::memcmp(p.host_data, before.host_data, sizeof p.host_data));

    // Every line exactly: the blanks that end lines 1, 2, 3, 5 and 6 and the
    // empty lines 4, 7 and 11 are part of the text the host shows.
    const std::vector<std::string> expected = {
        "Krakle v.1.0 ",
        "Written by the Krakle developers ",
        "December 2026 ",
        "",
        "Released under the MIT License: free to use, copy, modify and ",
        "distribute, without warranty of any kind. See the LICENSE file. ",
        "",
        "Generates noise using the Cauchy probability distribution.",
        "This models a sparse 'krakle' sound. Adjust SPARSE parameter to",
        "vary the output from white noise to 'krakle'.",
        "",
        "Apply a gain value (eg from an envelope) to vary the RANGE",
        "or GAIN of the noise, respectively.",
    };
    EXPECT_EQ(Lines(p.about), expected);
}

TEST(MakeModule, RefusesOtherIndicesAndTypes) {
    RecordingHost host;
    EXPECT_EQ(makeModule(1, 1, RecordingHost::callback(), host.handle()), nullptr);
    EXPECT_EQ(makeModule(-1, 1, RecordingHost::callback(), host.handle()), nullptr);
    EXPECT_EQ(makeModule(0, 2, RecordingHost::callback(), host.handle()), nullptr);
    EXPECT_EQ(makeModule(0, 0, RecordingHost::callback(), host.handle()), nullptr);
    EXPECT_TRUE(host.calls.empty());
}

TEST(MakeModule, BuildsTheRecordAndMakesNoHostCall) {
    RecordingHost host;
    int handle_target = 0;
    ModuleRecord* first = makeModule(0, 1, RecordingHost::callback(), &handle_target);
    ModuleRecord* second = makeModule(0, 1, RecordingHost::callback(), host.handle());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first->object, second->object);

    EXPECT_EQ(first->magic, 0x5A54507Bu);
    const unsigned char magic_bytes[4] = {0x7B, 0x50, 0x54, 0x5A};
    EXPECT_EQ(0, std::memcmp(&first->magic, magic_bytes, 4));
    EXPECT_EQ(first->version, 1);
    EXPECT_EQ(first->host_handle, &handle_target);
    EXPECT_EQ(first->spare, 0u);
    const uint8_t zeros[16] = {};
    EXPECT_EQ(0, std::memcmp(first->reserved, zeros, sizeof zeros));
    EXPECT_EQ(first->dispatcher, &DispatcherEntry);
    EXPECT_EQ(first->event, &EventEntry);
    // The record is the one inside the object it points to.
    EXPECT_EQ(static_cast<ZTModule_base*>(first->object)->GetRecord(), first);
    EXPECT_TRUE(host.calls.empty());

    EXPECT_EQ(first->dispatcher(first, MOD_CLOSE, 0, 0, nullptr, 0.0f), 1);
    // Closing one leaves the other as it was.
    EXPECT_EQ(second->magic, 0x5A54507Bu);
    EXPECT_EQ(second->host_handle, host.handle());
    EXPECT_EQ(second->dispatcher(second, MOD_CLOSE, 0, 0, nullptr, 0.0f), 1);
}

TEST(Records, KeepTheirFieldOrderOnEveryTarget) {
    // The 32-bit layouts are checked at compile time in the headers; on
    // 64-bit the fields keep their order with natural alignment.
    EXPECT_EQ(offsetof(ModuleProperties, flags), 5 * sizeof(void*));
    EXPECT_EQ(offsetof(PinProperties, name), sizeof(void*) + 8);
    EXPECT_EQ(offsetof(ModuleEvent, pointer_value), 16u);
    EXPECT_LT(offsetof(ModuleRecord, dispatcher), offsetof(ModuleRecord, process));
    EXPECT_LT(offsetof(ModuleRecord, process), offsetof(ModuleRecord, event));
    EXPECT_LT(offsetof(ModuleRecord, event), offsetof(ModuleRecord, reserved));
}
