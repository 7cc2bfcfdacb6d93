// The module registry as the validator uses it: a module is known by its
// identifier alone, its model applies only when the pins the model names are
// there, and a module that claims to be a known one but computes something
// else fails the output check with the model's sample beside its own; the
// noise module's ideal law.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "boundary/Exports.h"
#include "framework/ZTModule_base.h"
#include "host/registry/ModuleRegistry.h"
#include "host/registry/TruncatedCauchy.h"
#include "host/testhost/Bits.h"
#include "host/testhost/FreshThread.h"
#include "host/validate/CheckRunner.h"
#include "host/validate/Checks.h"
#include "model/ReferenceNoise.h"

namespace {

// Three inputs and one output named as g_pins says, Out = the first
// input: a module that is anything but the noise it may claim to be.
const char* g_identifier = "REG Krakle";
// Read at every pin query, so a test can rename a pin before it probes; index 3 is the output.
const char* g_pins[4] = {"Gain", "Range", "Sparse", "Out"};

// Offers the addresses of its m_pins entries as the places for the buffer pointers, and Process
// works from those entries alone. It keeps no state between blocks.
class Impostor : public ZTModule_base {
public:
    using ZTModule_base::ZTModule_base;
    // The process routine is set before the base's Open runs.
    bool Open() noexcept override {
        SetProcessFunction(ProcessRoutineOf<&Impostor::Process>());
        return ZTModule_base::Open();
    }
    bool GetPinProperties(int32_t index, PinProperties* properties) noexcept override {
        if (index < 0 || index > 3) return false;
        properties->name = g_pins[index];
        properties->direction = index < 3 ? PIN_INPUT : PIN_OUTPUT;
        properties->datatype = DT_FSAMPLE;
        properties->default_text = index < 3 ? "1" : nullptr;
        properties->value_address = &m_pins[index];
        return true;
    }
    // Copies pin 0 to pin 3 over the run from start up to start + count. A count of zero or less
    // touches nothing, and neither does a call while one of the four pins is without a buffer,
    // though only two are used.
    void Process(int32_t start, int32_t count) noexcept {
        if (count <= 0) return;
        for (const float* pin : m_pins)
            if (!pin) return;
        for (int32_t i = start; i < start + count; ++i) m_pins[3][i] = m_pins[0][i];
    }

private:
    // Null until bound, which is what the check in Process relies on.
    float* m_pins[4] = {};
};

extern "C" int32_t ZT_CDECL ImpostorProperties(int32_t index, ModuleProperties* properties) {
    // Cleared for every index, also when the answer is 0.
    properties->flags = 0;
    if (index != 0) return 0;
    properties->name = "Impostor";
    properties->identifier = g_identifier;
    properties->about = "Copies its first input.\n";
    return 1;
}

// Makes a module only for index 0 and type 1. The caller receives the record and not the object,
// which is not deleted here.
extern "C" ModuleRecord* ZT_CDECL MakeImpostor(int32_t index, int32_t type, ZTHostCallback callback, void* handle) {
    if (index != 0 || type != 1) return nullptr;
    return (new Impostor(callback, handle))->GetRecord();
}

// Uses EXPECT because a fatal ASSERT cannot stand in a function that returns a value; on failure
// the test goes on with info as the probe left it.
ztvalidate::ModuleInfo Probe(const testhost::PluginLibrary& library) {
    ztvalidate::ModuleInfo info;
    std::string error;
    EXPECT_TRUE(ztvalidate::ModuleInfo::Probe(library, info, error)) << error;
    return info;
}

TEST(ModuleRegistry, KnowsTheNoiseModuleByItsIdentifierOnly) {
    const auto library = testhost::PluginLibrary::Linked(&getModuleProperties, &makeModule);
    const ztvalidate::ModuleInfo info = Probe(*library);
    // Fatal, since the checks below have no meaning without a model.
    ASSERT_NE(info.model(), nullptr) << info.Headline();
    EXPECT_EQ(info.model_inputs, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(info.model_outputs, (std::vector<int>{3}));
    EXPECT_TRUE(info.framework());

    EXPECT_EQ(registry::FindKnownModule("REG PassThrough"), nullptr);
    EXPECT_EQ(registry::FindKnownModule("Krakle"), nullptr);  // the name is not the key
}

TEST(ModuleRegistry, ModelStartsAfreshOnEveryThreadAndFollowsTheReference) {
    const registry::ModuleModel& model = *registry::FindKnownModule("REG Krakle")->model;
    const std::vector<float> gain = {10.0f, 2.5f, -3.0f, 10.0f}, range = {10.0f, 10.0f, -1.0f, 0.5f},
                             sparse = {0.4f, 7.0f, 1.2f, 0.0f};
    const std::vector<float> expected = reference::Samples(gain, range, sparse);
    // Two threads in turn must both match the same expected samples. A state shared between
    // threads would pass the first round and carry on with later draws in the second.
    for (int thread = 0; thread < 2; ++thread)
        OnFreshThread([&] {
            for (std::size_t i = 0; i < gain.size(); ++i) {
                const float in[3] = {gain[i], range[i], sparse[i]};
                float out = -1.0f;
                // The state moves on with the frames, so they must be run in sample order, with
                // inputs in the order Gain, Range, Sparse.
                model.Frame(in, &out, model.ThisThreadState());
                EXPECT_EQ(BitsOf(out), BitsOf(expected[i])) << "thread " << thread << ", sample " << i;
            }
        });
}

// The settings are looked up by pin name, here given in another order than the module's pins. A
// missing Sparse, a Gain of 0 and an unknown identifier each give no law.
TEST(ModuleRegistry, IdealLawNeedsEveryPinOfItsLaw) {
    const auto law = registry::IdealLawFor("REG Krakle", {{"Sparse", 0.4}, {"Gain", 10.0}, {"Range", 10.0}});
    ASSERT_TRUE(law);
    EXPECT_EQ(law->Bound(), 10.0);
    EXPECT_NEAR(law->Probability(-10.0, 10.0), 1.0, 1e-12);
    EXPECT_NE(law->Name().find("truncated Cauchy"), std::string::npos);

    EXPECT_FALSE(registry::IdealLawFor("REG Krakle", {{"Gain", 10.0}, {"Range", 10.0}}));
    EXPECT_FALSE(registry::IdealLawFor("REG Krakle", {{"Gain", 0.0}, {"Range", 10.0}, {"Sparse", 0.4}}));
    EXPECT_FALSE(registry::IdealLawFor("REG Unknown", {{"Gain", 10.0}, {"Range", 10.0}, {"Sparse", 0.4}}));
}

TEST(TruncatedCauchy, LawOfTheSettings) {
    const auto law = registry::TruncatedCauchy::ForNoiseSettings(10.0, 10.0, 0.4);
    ASSERT_TRUE(law);
    // The tangent of pi/32 is the cotangent of 15/16 of pi/2, about 0.0985, so the scale is about
    // 0.985.
    EXPECT_NEAR(law->scale(), 10.0 * std::tan(3.14159265358979323846 / 32), 1e-12);  // f = 15/16
    // Exact at both ends, as the whole probability lies between -10 and 10.
    EXPECT_EQ(law->Cdf(-10.0), 0.0);
    EXPECT_EQ(law->Cdf(10.0), 1.0);
    EXPECT_NEAR(law->Cdf(0.0), 0.5, 1e-15);
    EXPECT_NEAR(law->Probability(-10.0, 10.0), 1.0, 1e-15);
    // The density integrates to the distribution function.
    double integral = 0.0;
    // Midpoint rule: 120000 steps of 0.0001 cover 12 units, from -10 to 2, hence the comparison
    // with Cdf(2.0). Changing the step or the number of steps moves that end point.
    for (int i = 0; i < 120000; ++i) integral += law->Density(-10.0 + (i + 0.5) * 1e-4) * 1e-4;
    EXPECT_NEAR(integral, law->Cdf(2.0), 1e-6);
    EXPECT_EQ(law->Density(10.5), 0.0);
    // No law where the module gives silence or no Cauchy noise.
    EXPECT_FALSE(registry::TruncatedCauchy::ForNoiseSettings(10.0, 10.0, 0.0001));  // Range/h too small
    EXPECT_FALSE(registry::TruncatedCauchy::ForNoiseSettings(10.0, 10.0, 0.0));
    EXPECT_FALSE(registry::TruncatedCauchy::ForNoiseSettings(10.0, 10.0, -1.0));
    EXPECT_FALSE(registry::TruncatedCauchy::ForNoiseSettings(-10.0, 10.0, 0.4));
    EXPECT_FALSE(registry::TruncatedCauchy::ForNoiseSettings(10.0, 0.0, 0.4));
}

// Needs g_identifier and g_pins at their initial values, so that the registry takes the copying
// module for the noise module and applies its model.
TEST(ModuleRegistry, ImpostorFailsTheModelCheck) {
    const auto library = testhost::PluginLibrary::Linked(&ImpostorProperties, &MakeImpostor);
    const ztvalidate::ModuleInfo info = Probe(*library);
    ASSERT_NE(info.model(), nullptr);
    const ztvalidate::CheckResult result =
        ztvalidate::RunCheck(*ztvalidate::FindCheck("output-contract"), *library, info, 12345);
    // The summary must also show the model's value and the input settings, so a failure for some
    // other reason does not satisfy the test.
    EXPECT_FALSE(result.passed);
    EXPECT_NE(result.summary.find("the model gives"), std::string::npos) << result.summary;
    EXPECT_NE(result.summary.find("for Gain "), std::string::npos) << result.summary;
}

TEST(ModuleRegistry, ModelOnlyWhereItsPinsAreThere) {
    const auto library = testhost::PluginLibrary::Linked(&ImpostorProperties, &MakeImpostor);
    struct Case {
        const char* identifier;
        const char* renamed;  // the new name of pin 1
        bool modelled;
    };
    // Covers a match, a known identifier with pin 1 renamed, and an unknown identifier with the
    // right pins.
    for (const Case& c : {Case{"REG Krakle", "Range", true}, Case{"REG Krakle", "Width", false},
                          Case{"REG Other", "Range", false}}) {
        // Both globals must be set before the probe and stay so through RunCheck, which uses the
        // same library.
        g_identifier = c.identifier;
        g_pins[1] = c.renamed;
        const ztvalidate::ModuleInfo info = Probe(*library);
        EXPECT_EQ(info.model() != nullptr, c.modelled) << c.identifier << " " << c.renamed;
        // Unmodelled, the same module passes the generic output check.
        if (!c.modelled) {
            EXPECT_TRUE(ztvalidate::RunCheck(*ztvalidate::FindCheck("output-contract"), *library, info, 1).passed);
        }
    }
    // Other tests in this program read these globals, in whatever order they run.
    g_identifier = "REG Krakle";
    g_pins[1] = "Range";
}

}  // namespace
