// The built Module.ztp, loaded through its two exports as the host loads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boundary/Exports.h"
#include "host/testhost/Bits.h"
#include "host/testhost/FreshThread.h"
#include "host/testhost/HostedModule.h"
#include "host/testhost/PluginLibrary.h"
#include "noise/CauchyNoise.h"
#include "model/ReferenceNoise.h"
#include "tests/support/RenderRig.h"

#if defined(_WIN32)
#include <float.h>
#include <windows.h>

#include <fstream>
#endif

namespace {

using testhost::HostedModule;
using testhost::PluginLibrary;

class EndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        s_library = PluginLibrary::Load(KRAKLE_MODULE_FILE, error).release();
        ASSERT_NE(s_library, nullptr) << error;
        s_linked = PluginLibrary::Linked(&getModuleProperties, &makeModule).release();
    }
    static void TearDownTestSuite() {
        delete s_library;
        delete s_linked;
    }
    static PluginLibrary* s_library;
    static PluginLibrary* s_linked;
};
PluginLibrary* EndToEnd::s_library = nullptr;
PluginLibrary* EndToEnd::s_linked = nullptr;

// Gain, Range and Sparse inputs that change along the run.
struct Inputs {
    std::vector<float> gain, range, sparse;
    explicit Inputs(size_t n) {
        for (size_t i = 0; i < n; ++i) {
            gain.push_back(i % 500 < 250 ? 10.0f : 2.5f);
            range.push_back(10.0f - static_cast<float>(i % 97) * 0.1f);
            sparse.push_back(i % 1000 < 400 ? 0.4f : (i % 3 ? 7.0f : 0.1f));
        }
    }
};

// Renders the inputs through library's module in blocks, each at a start
// offset of its own, Out sharing Sparse's buffer when in_place.
std::vector<float> Render(const PluginLibrary& library, const Inputs& in, bool in_place) {
    RenderRig rig;
    rig.inputs = {{"Gain", in.gain}, {"Range", in.range}, {"Sparse", in.sparse}};
    if (in_place) rig.in_place_of = "Sparse";
    return rig.Render(library);
}

}  // namespace

TEST_F(EndToEnd, DescribesTheModuleThroughTheExport) {
    ModuleProperties p;
    std::memset(&p, 0x77, sizeof p);
    const ModuleProperties before = p;
    ASSERT_EQ(s_library->getModuleProperties()(0, &p), 1);
    EXPECT_STREQ(p.name, "Krakle");
    EXPECT_STREQ(p.identifier, "REG Krakle");
    EXPECT_EQ(std::string(p.about).rfind("Krakle v.1.0 \n", 0), 0u);
    EXPECT_EQ(p.flags, 0x802);
    EXPECT_EQ(0, std::memcmp(p.host_data, before.host_data, sizeof p.host_data));

    std::memset(&p, 0x77, sizeof p);
    EXPECT_EQ(s_library->getModuleProperties()(1, &p), 0);
    EXPECT_EQ(p.flags, 0x802);
    EXPECT_EQ(p.name, before.name);
}

TEST_F(EndToEnd, RefusesOtherModulesAndKeepsObjectsApart) {
    EXPECT_FALSE(HostedModule::Create(*s_library, {1, 1, true}));
    EXPECT_FALSE(HostedModule::Create(*s_library, {0, 2, true}));
    auto one = HostedModule::Create(*s_library);
    auto two = HostedModule::Create(*s_library);
    ASSERT_TRUE(one && two);
    EXPECT_NE(one->record(), two->record());
    EXPECT_NE(one->record()->object, two->record()->object);
    EXPECT_EQ(one->record()->host_handle, one.get());
    EXPECT_EQ(one->record()->magic, 0x5A54507Bu);
    EXPECT_EQ(one->Close(), 1);
    EXPECT_EQ(two->record()->magic, 0x5A54507Bu);
    EXPECT_EQ(two->DescribePins().size(), 4u);
}

TEST_F(EndToEnd, PinQueriesLeaveTheHostsFieldsAlone) {
    auto hosted = HostedModule::Create(*s_library);
    const char* names[] = {"Gain", "Range", "Sparse", "Out"};
    for (int32_t i = 0; i < 4; ++i) {
        PinProperties p;
        std::memset(&p, 0xC3, sizeof p);
        const PinProperties before = p;
        ASSERT_EQ(hosted->Dispatch(MOD_GET_PIN_PROPERTIES, i, 0, &p), 1);
        EXPECT_STREQ(p.name, names[i]);
        EXPECT_EQ(p.datatype, DT_FSAMPLE);
        EXPECT_EQ(p.flags, before.flags);
        EXPECT_EQ(p.reserved, before.reserved);
    }
    PinProperties p;
    std::memset(&p, 0xC3, sizeof p);
    const PinProperties before = p;
    EXPECT_EQ(hosted->Dispatch(MOD_GET_PIN_PROPERTIES, 4, 0, &p), 0);
    EXPECT_EQ(hosted->Dispatch(MOD_GET_PIN_PROPERTIES, -1, 0, &p), 0);
    EXPECT_EQ(0, std::memcmp(&p, &before, sizeof p));
}

TEST_F(EndToEnd, OpenMakesTheHostCallsInOrder) {
    auto hosted = HostedModule::Create(*s_library);
    hosted->DescribePins();
    EXPECT_EQ(hosted->Dispatch(MOD_SET_SAMPLE_RATE, 0, 0, nullptr, 48000.0f), 0);
    EXPECT_EQ(hosted->Dispatch(MOD_SET_BLOCK_SIZE, 0, 256), 0);
    const ZTProcessEntry before = hosted->record()->process;
    hosted->Process(0, 64);  // the default routine: nothing happens
    EXPECT_TRUE(hosted->calls().empty());

    hosted->SetClock(123456);
    EXPECT_EQ(hosted->Open(), 0);
    const std::vector<int32_t> expected = {HOST_SET_PROCESS_FUNCTION, HOST_GET_PIN_COUNT,
                                           HOST_GET_SAMPLE_CLOCK, HOST_SET_PIN_STATUS};
    ASSERT_EQ(hosted->CallOpcodes(), expected);
    EXPECT_NE(hosted->record()->process, before);
    EXPECT_EQ(hosted->calls()[0].process_at_call, hosted->record()->process);
    const testhost::HostCall& status = hosted->calls()[3];
    EXPECT_EQ(status.index, 3);
    EXPECT_EQ(status.value, 2);
    EXPECT_EQ(status.pointer, 123456u);
    EXPECT_EQ(status.opt, 0.0f);
    EXPECT_EQ(hosted->Close(), 1);
}

TEST_F(EndToEnd, SamplesMatchTheLinkedRoutineAndTheModelInBlocksAndInPlace) {
    const Inputs in(20000);
    const std::vector<float> expected = reference::Samples(in.gain, in.range, in.sparse);
    for (bool in_place : {false, true}) {
        const std::vector<float> plugin = Render(*s_library, in, in_place);
        const std::vector<float> linked = Render(*s_linked, in, in_place);
        ASSERT_EQ(plugin.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(BitsOf(plugin[i]), BitsOf(linked[i])) << i << (in_place ? " in place" : "");
            ASSERT_EQ(BitsOf(plugin[i]), BitsOf(expected[i])) << i << (in_place ? " in place" : "");
        }
    }
}

TEST_F(EndToEnd, EventsFromTheHostReachTheModuleAtTheirClock) {
    OnFreshThread([] {
        auto hosted = HostedModule::Create(*s_library);
        hosted->DescribePins();
        hosted->Open();
        hosted->AllocateBuffers(256);
        for (int pin = 0; pin < 3; ++pin) std::fill_n(hosted->Buffer(pin), 256, pin == 2 ? 7.0f : 10.0f);
        hosted->ClearCalls();
        ModuleEvent status{hosted->clock(), EV_PIN_STATUS, STATUS_MOMENTARY, 0, 1, 0};
        hosted->Deliver(status);
        ModuleEvent other{hosted->clock(), 3, 0, 0, 0, 0};
        hosted->Deliver(other);
        EXPECT_EQ(hosted->CallOpcodes(), (std::vector<int32_t>{HOST_GET_SAMPLE_CLOCK, HOST_GET_SAMPLE_CLOCK}));
        hosted->RunBlock(256);
        EXPECT_EQ(hosted->clock(), 256u);
        EXPECT_EQ(BitsOf(hosted->Buffer(3)[0]), BitsOf(reference::Sample(10, 10, 7, 41)));
    });
}

#if defined(_WIN32)
TEST(WindowsLoad, LoadingSetsTheThreadsFpuToDoublePrecision) {
    // A copy under another name is a new module for Windows, so its load
    // notification runs again on this thread.
    const char* copy = "Module-fpu-check.ztp";
    {
        std::ifstream source(KRAKLE_MODULE_FILE, std::ios::binary);
        std::ofstream target(copy, std::ios::binary);
        target << source.rdbuf();
    }
    _controlfp(_PC_64, _MCW_PC);
    ASSERT_EQ(_controlfp(0, 0) & _MCW_PC, static_cast<unsigned>(_PC_64));
    HMODULE module = LoadLibraryA(copy);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(_controlfp(0, 0) & _MCW_PC, static_cast<unsigned>(_PC_53));
    FreeLibrary(module);
    std::remove(copy);
}

namespace {

// What a caller at x87 precision control `precision` gets from a copy of the
// plug-in under a name of its own, so that the copy's tables are built afresh
// by this caller's Open: the caller sets its precision after loading (which
// sets 53 bits), then opens and renders on a fresh thread. Every call must
// leave the caller's control word as it was.
std::vector<float> RenderAtPrecision(unsigned precision, const Inputs& in, const char* copy) {
    {
        std::ifstream source(KRAKLE_MODULE_FILE, std::ios::binary);
        std::ofstream target(copy, std::ios::binary);
        target << source.rdbuf();
    }
    std::vector<float> out;
    OnFreshThread([&] {
        std::string error;
        std::unique_ptr<PluginLibrary> library = PluginLibrary::Load(copy, error);
        ASSERT_TRUE(library) << error;
        _controlfp(precision, _MCW_PC);
        const unsigned word = _controlfp(0, 0);
        auto hosted = HostedModule::Create(*library);
        ASSERT_TRUE(hosted);
        hosted->DescribePins();
        hosted->Open();
        EXPECT_EQ(_controlfp(0, 0), word) << "after Open";
        const size_t n = in.gain.size();
        std::vector<float> gain = in.gain, range = in.range, sparse = in.sparse, result(n, -1.0f);
        hosted->BindBuffer(CauchyNoise::kGain, gain.data());
        hosted->BindBuffer(CauchyNoise::kRange, range.data());
        hosted->BindBuffer(CauchyNoise::kSparse, sparse.data());
        hosted->BindBuffer(CauchyNoise::kOut, result.data());
        for (size_t done = 0; done < n; done += 100) {
            hosted->Process(static_cast<int32_t>(done), static_cast<int32_t>(std::min<size_t>(100, n - done)));
            EXPECT_EQ(_controlfp(0, 0), word) << "after the block at " << done;
        }
        hosted.reset();
        library.reset();
        _controlfp(_PC_53, _MCW_PC);
        out = result;
    });
    std::remove(copy);
    return out;
}

}  // namespace

TEST(WindowsLoad, ACallerAtAnyX87PrecisionGetsTheSamplesOfOneAt53AndItsControlWordBack) {
    // Sparse values that pow decides, with another result at 64 bits than at
    // 53 (X87PrecisionTest shows it on f), or at 24 bits one in another cell
    // of the core tangent's table, then values all over the range,
    // reaching table entries that a build at 64 bits would give other last
    // bits. Such differences of one double ulp seldom reach a float sample
    // (X87PrecisionTest shows the guard's effect on the doubles); a caller at
    // 24 bits, where pow and tan are far off, shows a missing guard here.
    Inputs in(0);
    for (float sparse : {0x1.99cac4p-4f, 0x1.99fdfep-4f, 0x1.9a49bcp-4f, 0x1.9a7bb6p-4f, 0x1.9a8d42p-4f,
                         0x1.2f294cp-11f, 0x1.a4a84ep-9f, 0x1.338066p-8f, 0x1.64771cp-8f}) {
        for (int i = 0; i < 200; ++i) {
            in.gain.push_back(10.0f);
            in.range.push_back(0.5f + static_cast<float>(i) * 0.25f);
            in.sparse.push_back(sparse);
        }
    }
    for (uint32_t i = 0; i < 20000; ++i) {
        in.gain.push_back(0.5f + static_cast<float>(i % 89) * 0.25f);
        in.range.push_back(1.0f + static_cast<float>(i % 53) * 0.5f);
        in.sparse.push_back(static_cast<float>(i * 7919u % 15000u) * 0.001f);
    }
    const std::vector<float> expected = reference::Samples(in.gain, in.range, in.sparse);
    const std::vector<float> at53 = RenderAtPrecision(_PC_53, in, "Module-x87-53.ztp");
    const std::vector<float> at64 = RenderAtPrecision(_PC_64, in, "Module-x87-64.ztp");
    const std::vector<float> at24 = RenderAtPrecision(_PC_24, in, "Module-x87-24.ztp");
    ASSERT_EQ(at53.size(), expected.size());
    ASSERT_EQ(at64.size(), expected.size());
    ASSERT_EQ(at24.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(BitsOf(at53[i]), BitsOf(expected[i])) << i;
        ASSERT_EQ(BitsOf(at64[i]), BitsOf(expected[i])) << i;
        ASSERT_EQ(BitsOf(at24[i]), BitsOf(expected[i])) << i << " at 24 bits";
    }
}
#endif
