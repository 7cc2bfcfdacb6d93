#include "Smooth.h"

#include <cmath>

#include "framework/ModuleExports.h"

const char* const Smooth::kName = "Smooth";
const char* const Smooth::kIdentifier = "REG Smooth";
const char* const Smooth::kAbout =
    "Smooth v.1.0 \n"
    "A one-pole low-pass \n"
    "\n"
    "Out follows In; Cutoff in Hz.\n";

ZT_MODULE_EXPORTS(Smooth)

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

Smooth::Smooth(ZTHostCallback host_callback, void* host_handle) noexcept
    : ZTModule_base(host_callback, host_handle) {
    SetSampleRate(m_samplerate);  // the base's 44100 until the host sends its own
}

bool Smooth::Open() noexcept {
    SetProcessFunction(ProcessRoutineOf<&Smooth::Process>());
    ZTModule_base::Open();  // asks the host for the pins and binds them
    m_state = 0.0;
    return true;
}

void Smooth::SetSampleRate(float samplerate) noexcept {
    ZTModule_base::SetSampleRate(samplerate);  // keeps m_samplerate
    // Any float may arrive here, 0, negative and NaN included: keep a rate
    // that makes sense, so the filter stays finite.
    const double rate = std::isfinite(samplerate) && samplerate >= 1.0f ? samplerate : 44100.0;
    m_radians_per_hz = kTwoPi / rate;
}

bool Smooth::GetPinProperties(int32_t index, PinProperties* properties) noexcept {
    if (index < 0 || index >= kPins) return false;
    // No default: the compiler names a pin without a case.
    switch (static_cast<Pin>(index)) {
        case kIn:
            properties->name = "In";
            properties->direction = PIN_INPUT;
            properties->default_text = "0";
            properties->value_address = &m_in;
            break;
        case kCutoff:
            properties->name = "Cutoff";
            properties->direction = PIN_INPUT;
            properties->default_text = "1000";
            properties->value_address = &m_cutoff;
            break;
        case kOut:
            properties->name = "Out";
            properties->direction = PIN_OUTPUT;
            properties->default_text = nullptr;
            properties->value_address = &m_out;
            break;
    }
    // The host's record comes uncleared: every other field is written too.
    properties->datatype = DT_FSAMPLE;
    properties->extra_text = nullptr;
    properties->flags = 0;
    return true;
}

void Smooth::Process(int32_t start, int32_t count) noexcept {
    // A host may bind fewer pins than described: then Out is null and there
    // is nothing to write, or an input is, and Out still gets silence.
    if (count <= 0 || !m_out) return;
    if (!m_in || !m_cutoff) {
        for (int32_t i = start; i < start + count; ++i) m_out[i] = 0.0f;
        return;
    }
    for (int32_t i = start; i < start + count; ++i) {
        // Out may share a buffer with an input: read both before writing.
        const double in = m_in[i];
        const double a = 1.0 - std::exp(-m_radians_per_hz * m_cutoff[i]);
        m_state += a * (in - m_state);
        m_out[i] = static_cast<float>(m_state);
        // A NaN or an infinity on the input must not stay in the memory.
        if (!std::isfinite(m_state)) m_state = 0.0;
    }
}
