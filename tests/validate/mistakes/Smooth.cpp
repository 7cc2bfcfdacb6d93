// Smooth: a one-pole low-pass (In, Cutoff in Hz, Out), built once sound and
// once per mistake a module author makes, each selected by one definition:
//
//   SMOOTH_NO_PROCESS_ROUTINE  Open forgets SetProcessFunction
//   SMOOTH_PIN_GAP             the output is described as pin 3, leaving 2 out
//   SMOOTH_NO_DATATYPE         the output's datatype line is forgotten
//   SMOOTH_DEFAULT_WITH_UNIT   Cutoff's default text is "1 kHz"
//   SMOOTH_NO_OUTPUT           no output pin is described
//   SMOOTH_LOCAL32_OUTPUT      the output is described as DT_LOCAL32
//   SMOOTH_WAITS_FOR_REOPEN    after a rate change it writes nothing until reopened
//   SMOOTH_LATCHES_NAN         a non-finite input stays in the filter state
//
// ztvalidate must name each mistake; the sound build passes every check.
#include <cmath>
#include <cstdint>

#include "framework/ModuleExports.h"
#include "framework/ZTModule_base.h"

class Smooth : public ZTModule_base {
public:
    enum Pin : int32_t { kIn = 0, kCutoff = 1, kOut = 2 };
    static constexpr int32_t kPins = 3;

    static const char* const kName;
    static const char* const kIdentifier;
    static const char* const kAbout;

    Smooth(ZTHostCallback host_callback, void* host_handle) noexcept : ZTModule_base(host_callback, host_handle) {}

    bool Open() noexcept override {
#ifndef SMOOTH_NO_PROCESS_ROUTINE
        SetProcessFunction(ProcessRoutineOf<&Smooth::Process>());
#endif
        m_open_rate = m_samplerate;
        return ZTModule_base::Open();
    }

    bool GetPinProperties(int32_t index, PinProperties* properties) noexcept override {
#ifdef SMOOTH_PIN_GAP
        if (index == kOut) return false;
        if (index == kOut + 1) index = kOut;
#endif
        if (index < 0 || index >= kPins) return false;
        switch (static_cast<Pin>(index)) {
            case kIn:
                properties->name = "In";
                properties->direction = PIN_INPUT;
                properties->datatype = DT_FSAMPLE;
                properties->default_text = "0";
                properties->value_address = &m_in;
                break;
            case kCutoff:
                properties->name = "Cutoff";
                properties->direction = PIN_INPUT;
#ifdef SMOOTH_DEFAULT_WITH_UNIT
                properties->default_text = "1 kHz";
#else
                properties->default_text = "1000";
#endif
                properties->datatype = DT_FSAMPLE;
                properties->value_address = &m_cutoff;
                break;
            case kOut:
#ifdef SMOOTH_NO_OUTPUT
                return false;
#endif
                properties->name = "Out";
                properties->direction = PIN_OUTPUT;
                properties->value_address = &m_out;
#if defined(SMOOTH_LOCAL32_OUTPUT)
                properties->datatype = DT_LOCAL32;
#elif !defined(SMOOTH_NO_DATATYPE)
                properties->datatype = DT_FSAMPLE;
#endif
                break;
        }
        return true;
    }

    // Count samples from position start of every buffer; Out may share In's buffer.
    void Process(int32_t start, int32_t count) noexcept {
        if (count <= 0 || !m_in || !m_cutoff || !m_out) return;
#ifdef SMOOTH_WAITS_FOR_REOPEN
        if (m_samplerate != m_open_rate) return;
#endif
        for (int32_t i = start; i < start + count; ++i) {
            const double a = 1.0 - std::exp(-6.283185307179586 * m_cutoff[i] / m_samplerate);
            m_state += a * (m_in[i] - m_state);
            m_out[i] = static_cast<float>(m_state);
#ifndef SMOOTH_LATCHES_NAN
            if (!std::isfinite(m_state)) m_state = 0.0;
#endif
        }
    }

private:
    float* m_in = nullptr;
    float* m_cutoff = nullptr;
    float* m_out = nullptr;
    double m_state = 0.0;
    float m_open_rate = 0.0f;
};

const char* const Smooth::kName = "Smooth";
const char* const Smooth::kIdentifier = "REG Smooth";
const char* const Smooth::kAbout = "Smooth v.1.0 \nA one-pole low-pass \n";

ZT_MODULE_EXPORTS(Smooth)
