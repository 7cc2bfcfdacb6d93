/*
 * Multiplies two float streams sample by sample under a short linear fade-in. Open registers the
 * process routine before the base binds the pins, then schedules the callback that ends the fade.
 * Process counts the fade up in m_faded, and EndFade sets that same counter to its final value.
 */
#include "RingModulator.h"

const char* const RingModulator::kName = "RingMod";
const char* const RingModulator::kIdentifier = "REG RingMod";
const char* const RingModulator::kAbout =
    "RingMod v.1.0 \n"
    "An example module of the Krakle framework \n"
    "\n"
    "Multiplies Carrier by Modulator, sample by sample.\n";

RingModulator::RingModulator(ZTHostCallback host_callback, void* host_handle) noexcept
    : ZTModule_base(host_callback, host_handle) {}

bool RingModulator::Open() noexcept {
    SetProcessFunction(ProcessRoutineOf<&RingModulator::Process>());
    ZTModule_base::Open();  // asks the host for the pins and binds them
    const uint32_t now = SampleClock();
    // Out is pin 2, so it is fetched only when at least 3 pins exist.
    if (GetPinCount() > kOut) GetPin(kOut)->TransmitStatusChange(now, STATUS_STREAMING);
    m_faded = 0;
    // This ends the fade by the host's clock even when Process has rendered fewer than 256 samples
    // by then.
    RequestCallback(now + kFadeSamples, CallbackRoutineOf<&RingModulator::EndFade>());
    return true;
}

bool RingModulator::GetPinProperties(int32_t index, PinProperties* properties) noexcept {
    if (index < 0 || index >= kPins) return false;
    // Over the pin enum, without a default: -Wswitch names a pin without a case.
    switch (static_cast<Pin>(index)) {
    case kCarrier:
        properties->name = "Carrier";
        properties->direction = PIN_INPUT;
        properties->default_text = "1";
        properties->value_address = &m_carrier;
        break;
    case kModulator:
        properties->name = "Modulator";
        properties->direction = PIN_INPUT;
        properties->default_text = "1";
        properties->value_address = &m_modulator;
        break;
    case kOut:
        properties->name = "Out";
        properties->direction = PIN_OUTPUT;
        properties->value_address = &m_out;
        break;
    }
    // The host's record arrives uncleared, so fields not set here, such as Out's default_text,
    // keep what it held.
    properties->datatype = DT_FSAMPLE;
    return true;
}

void RingModulator::Process(int32_t start, int32_t count) noexcept {
    if (count <= 0 || !m_carrier || !m_modulator || !m_out) return;
    const float* carrier = m_carrier + start;
    const float* modulator = m_modulator + start;
    float* out = m_out + start;
    for (int32_t i = 0; i < count; ++i) {
        float level = 1.0f;
        if (m_faded < kFadeSamples) {
            // The count is read before it is raised: the first sample gets 0/256, the last faded
            // one 255/256, then the level stays 1.
            level = static_cast<float>(m_faded) / kFadeSamples;
            ++m_faded;
        }
        // Both inputs are read before Out is written: Out may be an input's buffer.
        out[i] = carrier[i] * modulator[i] * level;
    }
}

void RingModulator::EndFade() noexcept { m_faded = kFadeSamples; }
