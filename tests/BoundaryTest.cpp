// The two exports and the records the host sees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "boundary/Exports.h"
#include "noise/CauchyNoise.h"
#include "support/RecordingHost.h"

namespace {

// A record pre-filled with a pattern, so untouched bytes can be seen.
ModuleProperties PatternedProperties() {
    ModuleProperties p;
    std::memset(&p, 0xA5, sizeof p);
    return p;
}

int CountLines(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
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

    const std::string about = p.about;
    EXPECT_EQ(CountLines(about), 13);
    EXPECT_EQ(about.back(), '\n');
    EXPECT_EQ(about.rfind("Krakle v.1.0 \n", 0), 0u);
    EXPECT_NE(about.find("\n\nGenerates noise using the Cauchy probability distribution.\n"
                         "This models a sparse 'krakle' sound. Adjust SPARSE parameter to\n"
                         "vary the output from white noise to 'krakle'.\n\n"
                         "Apply a gain value (eg from an envelope) to vary the RANGE\n"
                         "or GAIN of the noise, respectively.\n"),
              std::string::npos);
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
