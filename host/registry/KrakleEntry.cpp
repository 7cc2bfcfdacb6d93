#include "host/registry/KrakleEntry.h"

#include "host/registry/TruncatedCauchy.h"
#include "tests/reference/ReferenceNoise.h"

namespace registry {
namespace {

// Out from Gain, Range and Sparse and the thread's random sequence, through
// the independent model of the noise arithmetic.
class KrakleModel : public ModuleModel {
public:
    const std::vector<std::string>& InputPins() const override {
        static const std::vector<std::string> pins = {"Gain", "Range", "Sparse"};
        return pins;
    }
    const std::vector<std::string>& OutputPins() const override {
        static const std::vector<std::string> pins = {"Out"};
        return pins;
    }
    ModelState FreshState() const override {
        ModelState state;
        state.words[0] = reference::Draws().state();
        return state;
    }
    void Frame(const float* inputs, float* outputs, ModelState& state) const override {
        reference::Draws draws(static_cast<uint32_t>(state.words[0]));
        outputs[0] = reference::Sample(inputs[0], inputs[1], inputs[2], draws.Next());
        state.words[0] = draws.state();
    }
};

std::unique_ptr<IdealLaw> KrakleLaw(const std::vector<double>& constants) {
    // The pins hold floats: the law of the values the module reads.
    const auto law = TruncatedCauchy::ForNoiseSettings(static_cast<float>(constants[0]),
                                                       static_cast<float>(constants[1]),
                                                       static_cast<float>(constants[2]));
    if (!law) return nullptr;
    return std::unique_ptr<IdealLaw>(new TruncatedCauchy(*law));
}

}  // namespace

KnownModule KrakleEntry() {
    static const KrakleModel model;
    KnownModule entry;
    entry.identifier = "REG Krakle";
    entry.framework = true;
    entry.model = &model;
    entry.law_inputs = {"Gain", "Range", "Sparse"};
    entry.ideal_law = &KrakleLaw;
    return entry;
}

}  // namespace registry
