// Smooth: a one-pole low-pass. Out follows In with the time constant that
// Cutoff (in Hz, sample by sample) gives at the host's sample rate.
#ifndef SMOOTH_H
#define SMOOTH_H

#include <cstdint>

#include "framework/ZTModule_base.h"

class Smooth : public ZTModule_base {
public:
    // The pins, in the order the host numbers them.
    enum Pin : int32_t { kIn = 0, kCutoff = 1, kOut = 2 };
    static constexpr int32_t kPins = 3;

    static const char* const kName;
    static const char* const kIdentifier;
    static const char* const kAbout;

    Smooth(ZTHostCallback host_callback, void* host_handle) noexcept;

    bool Open() noexcept override;
    void SetSampleRate(float samplerate) noexcept override;
    bool GetPinProperties(int32_t index, PinProperties* properties) noexcept override;

    // The process routine: count samples from position start of every buffer.
    void Process(int32_t start, int32_t count) noexcept;

private:
    // The host stores its buffer addresses here (the pins' value_address).
    float* m_in = nullptr;
    float* m_cutoff = nullptr;
    float* m_out = nullptr;
    // The filter's memory, and 2π over the sample rate for the coefficient.
    double m_state = 0.0;
    double m_radians_per_hz = 0.0;
};

#endif
