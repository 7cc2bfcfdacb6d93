#include "host/registry/KrakleEntry.h"

#include <cmath>
#include <cstdint>

#include "host/registry/TruncatedCauchy.h"
#include "model/ReferenceNoise.h"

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

// The truncated Cauchy law, and where the module's samples really end. The
// second tangent's lookup is odd and never falls as its argument grows, and
// the draw's angle is largest at the two extreme draws (0 and 32767), which
// give the same sample but for its sign: that sample's magnitude is the peak.
// The lookups' cells put it below Range or (rarely) past it, and hold it
// still over a stretch of Range whose quotient by h shares one arctangent cell.
class KrakleLaw : public TruncatedCauchy {
public:
    KrakleLaw(const TruncatedCauchy& law, float gain, float range, float sparse)
        : TruncatedCauchy(law),
          m_peak(std::fabs(static_cast<double>(reference::Sample(gain, range, sparse, kLastDraw)))) {}
    std::optional<double> ModulePeak() const override { return m_peak; }

private:
    static constexpr int32_t kLastDraw = 32767;
    double m_peak;
};

std::unique_ptr<IdealLaw> MakeKrakleLaw(const std::vector<double>& constants) {
    // The pins hold floats: the law of the values the module reads.
    const auto gain = static_cast<float>(constants[0]);
    const auto range = static_cast<float>(constants[1]);
    const auto sparse = static_cast<float>(constants[2]);
    const auto law = TruncatedCauchy::ForNoiseSettings(gain, range, sparse);
    if (!law) return nullptr;
    return std::unique_ptr<IdealLaw>(new KrakleLaw(*law, gain, range, sparse));
}

}  // namespace

KnownModule KrakleEntry() {
    static const KrakleModel model;
    KnownModule entry;
    entry.identifier = "REG Krakle";
    entry.framework = true;
    entry.model = &model;
    entry.law_inputs = {"Gain", "Range", "Sparse"};
    entry.ideal_law = &MakeKrakleLaw;
    return entry;
}

}  // namespace registry
