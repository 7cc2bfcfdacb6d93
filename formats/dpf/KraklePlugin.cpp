// Krakle and Krakle Stereo as DPF plug-ins, for DPF's VST3 and CLAP
// wrappers: the host's parameters, transport and buffers handed to the DAW
// core (formats/daw/DawNoise.h), which holds every rule. Compiled once per
// plug-in, beside that plug-in's DistrhoPluginInfo.h.
//
// Parameters, in this order (the CLAP parameter id is the index; VST3's is
// the index + 2, after DPF's latency and program parameters):
//   0 Gain, 1 Range, 2 Sparse, 3 Seed, 4 Level (dB), 5 Follow timeline,
//   6 Allow overs, 7 Bypass (the format's bypass: 1 fades to silence).
#include "DistrhoPlugin.hpp"

#include "FactoryPresets.h"
#include "formats/daw/DawNoise.h"
#include "formats/dpf/ParameterTexts.h"

START_NAMESPACE_DISTRHO

namespace {

using krakle_daw::Control;
using krakle_daw::kControlRanges;

constexpr uint32_t kParameterCount = krakle_daw::CONTROL_COUNT;

using krakle_dpf::kParameterTexts;
using krakle_dpf::ParameterText;

}  // namespace

class KraklePlugin : public Plugin {
public:
    KraklePlugin()
        : Plugin(kParameterCount, krakle_dpf::kFactoryPresetCount, 0),
          m_noise(DISTRHO_PLUGIN_NUM_OUTPUTS == 2 ? krakle_daw::Layout::STEREO : krakle_daw::Layout::MONO) {
        m_noise.SetSampleRate(getSampleRate());
        setLatency(0);
    }

protected:
    const char* getLabel() const override { return DISTRHO_PLUGIN_NUM_OUTPUTS == 2 ? "KrakleStereo" : "Krakle"; }
    const char* getDescription() const override {
        return "Cauchy noise truncated to a range, from white noise to a sparse crackle; the same samples "
               "on every system, and with a seed the same at every timeline position.";
    }
    const char* getMaker() const override { return "The Krakle developers"; }
    const char* getLicense() const override { return "MIT"; }
    uint32_t getVersion() const override { return d_version(1, 0, 0); }
    int64_t getUniqueId() const override {
        return DISTRHO_PLUGIN_NUM_OUTPUTS == 2 ? d_cconst('K', 'r', 'k', 'S') : d_cconst('K', 'r', 'k', 'l');
    }

    void initAudioPort(bool input, uint32_t index, AudioPort& port) override {
        Plugin::initAudioPort(input, index, port);
        if (DISTRHO_PLUGIN_NUM_OUTPUTS == 2) port.groupId = kPortGroupStereo;
        if (DISTRHO_PLUGIN_NUM_OUTPUTS == 1) port.groupId = kPortGroupMono;
    }

    void initParameter(uint32_t index, Parameter& parameter) override {
        if (index >= kParameterCount) return;
        if (index == krakle_daw::CONTROL_ENABLED) {
            parameter.initDesignation(kParameterDesignationBypass);
            return;
        }
        const ParameterText& text = kParameterTexts[index];
        const krakle_daw::ControlRange& range = kControlRanges[index];
        parameter.hints = kParameterIsAutomatable;
        if (range.toggle) parameter.hints |= kParameterIsBoolean;
        if (krakle_dpf::IsIntegerParameter(index)) parameter.hints |= kParameterIsInteger;
        parameter.name = text.name;
        parameter.shortName = text.short_name;
        parameter.symbol = text.symbol;
        parameter.unit = text.unit;
        parameter.ranges.min = range.minimum;
        parameter.ranges.max = index == krakle_daw::CONTROL_SEED ? krakle_daw::kSeedDisplayMaximum : range.maximum;
        parameter.ranges.def = range.fallback;
    }

    void initProgramName(uint32_t index, String& name) override {
        if (index < krakle_dpf::kFactoryPresetCount) name = krakle_dpf::kFactoryPresets[index].label;
    }

    void loadProgram(uint32_t index) override {
        if (index >= krakle_dpf::kFactoryPresetCount) return;
        const krakle_dpf::FactoryPreset& preset = krakle_dpf::kFactoryPresets[index];
        m_noise.SetControl(krakle_daw::CONTROL_GAIN, preset.gain);
        m_noise.SetControl(krakle_daw::CONTROL_RANGE, preset.range);
        m_noise.SetControl(krakle_daw::CONTROL_SPARSE, preset.sparse);
        m_noise.SetControl(krakle_daw::CONTROL_LEVEL, preset.level);
    }

    // The bypass parameter is 1 when bypassed; the core's control is "enabled".
    float getParameterValue(uint32_t index) const override {
        const float value = m_noise.GetControl(index);
        return index == krakle_daw::CONTROL_ENABLED ? 1.0f - value : value;
    }

    void setParameterValue(uint32_t index, float value) override {
        if (index == krakle_daw::CONTROL_ENABLED) {
            // NaN stays NaN (the core's default: enabled); otherwise turned round.
            value = value == value ? 1.0f - value : value;
        }
#if DISTRHO_PLUGIN_TARGET_VST3
        // VST3 hands DPF normalised values, whose default DPF works out in
        // float: a host's reset to it gives Level -1.43e-6 dB, Sparse 0.40000004.
        value = krakle_daw::SnapNormalisedDefault(index, value);
#endif
        m_noise.SetControl(index, value);
    }

    void activate() override { m_noise.Activate(); }

    void sampleRateChanged(double rate) override { m_noise.SetSampleRate(rate); }

    void run(const float**, float** outputs, uint32_t frames) override {
        if (!outputs || frames == 0) return;
        m_noise.BeginBlock();
        const TimePosition& position = getTimePosition();
        m_noise.Transport(position.playing, static_cast<int64_t>(position.frame));
        m_noise.Render(outputs[0], DISTRHO_PLUGIN_NUM_OUTPUTS == 2 ? outputs[DISTRHO_PLUGIN_NUM_OUTPUTS - 1] : nullptr,
                       frames);
    }

private:
    krakle_daw::DawNoise m_noise;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KraklePlugin)
};

Plugin* createPlugin() { return new KraklePlugin(); }

END_NAMESPACE_DISTRHO
