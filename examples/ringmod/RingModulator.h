// RingModulator: Out = Carrier × Modulator, sample by sample, faded in over
// the first kFadeSamples of the host's clock after it opens so that it does
// not start with a click.
#ifndef KRAKLE_EXAMPLES_RINGMODULATOR_H
#define KRAKLE_EXAMPLES_RINGMODULATOR_H

#include <cstdint>

#include "framework/ZTModule_base.h"

class RingModulator : public ZTModule_base {
public:
    enum Pin : int32_t { kCarrier = 0, kModulator = 1, kOut = 2 };
    static constexpr int32_t kPins = 3;
    static constexpr int32_t kFadeSamples = 256;

    static const char* const kName;
    static const char* const kIdentifier;
    static const char* const kAbout;

    RingModulator(ZTHostCallback host_callback, void* host_handle) noexcept;

    bool Open() noexcept override;
    bool GetPinProperties(int32_t index, PinProperties* properties) noexcept override;

    // The process routine: count samples from position start of every buffer.
    void Process(int32_t start, int32_t count) noexcept;
    // The timed callback: the fade-in is over.
    void EndFade() noexcept;

private:
    // The host stores its buffer addresses here (the pins' value_address).
    float* m_carrier = nullptr;
    float* m_modulator = nullptr;
    float* m_out = nullptr;
    // Samples of the fade-in done so far; kFadeSamples once it is over.
    int32_t m_faded = 0;
};

#endif
