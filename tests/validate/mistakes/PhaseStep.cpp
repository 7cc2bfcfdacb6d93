// PhaseStep: Out = Frequency / sample rate, the phase an oscillator advances
// per sample; no state, so after a rate change it must give exactly what a
// fresh object opened at the new rate gives. With PHASESTEP_RATE_AT_OPEN it
// keeps the rate it was opened with, the mistake the sample-rate check names
// for a module the registry knows.
#include <cstdint>

#include "framework/ModuleExports.h"
#include "framework/ZTModule_base.h"

class PhaseStep : public ZTModule_base {
public:
    enum Pin : int32_t { kFrequency = 0, kOut = 1 };
    static constexpr int32_t kPins = 2;

    static const char* const kName;
    static const char* const kIdentifier;
    static const char* const kAbout;

    PhaseStep(ZTHostCallback host_callback, void* host_handle) noexcept : ZTModule_base(host_callback, host_handle) {}

    bool Open() noexcept override {
        SetProcessFunction(ProcessRoutineOf<&PhaseStep::Process>());
        m_rate = m_samplerate;
        return ZTModule_base::Open();
    }

    void SetSampleRate(float samplerate) noexcept override {
        ZTModule_base::SetSampleRate(samplerate);
#ifndef PHASESTEP_RATE_AT_OPEN
        m_rate = m_samplerate;
#endif
    }

    bool GetPinProperties(int32_t index, PinProperties* properties) noexcept override {
        if (index < 0 || index >= kPins) return false;
        properties->datatype = DT_FSAMPLE;
        switch (static_cast<Pin>(index)) {
            case kFrequency:
                properties->name = "Frequency";
                properties->direction = PIN_INPUT;
                properties->default_text = "440";
                properties->value_address = &m_frequency;
                break;
            case kOut:
                properties->name = "Out";
                properties->direction = PIN_OUTPUT;
                properties->value_address = &m_out;
                break;
        }
        return true;
    }

    void Process(int32_t start, int32_t count) noexcept {
        if (count <= 0 || !m_frequency || !m_out) return;
        for (int32_t i = start; i < start + count; ++i) m_out[i] = m_frequency[i] / m_rate;
    }

private:
    float* m_frequency = nullptr;
    float* m_out = nullptr;
    float m_rate = 44100.0f;
};

const char* const PhaseStep::kName = "PhaseStep";
const char* const PhaseStep::kIdentifier = "REG PhaseStep";
const char* const PhaseStep::kAbout = "PhaseStep v.1.0 \nFrequency over the sample rate \n";

ZT_MODULE_EXPORTS(PhaseStep)
