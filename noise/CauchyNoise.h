// CauchyNoise, the library's one module ("Krakle"): truncated Cauchy noise on
// "Out", steered sample by sample by "Gain" (the scale of the core), "Range"
// (the bound) and "Sparse" (from even white noise to a sparse crackle).
#ifndef KRAKLE_NOISE_CAUCHYNOISE_H
#define KRAKLE_NOISE_CAUCHYNOISE_H

#include <cstdint>

#include "boundary/ModuleProperties.h"
#include "framework/ZTModule_base.h"
#include "noise/platform/IsaPlatform.h"
#include "noise/NoiseGenerator.h"

class CauchyNoise : public ZTModule_base {
public:
    // Pin numbers, in the order the module describes them.
    enum Pin : int32_t { kGain = 0, kRange = 1, kSparse = 2, kOut = 3, kPinCount = 4 };

    CauchyNoise(ZTHostCallback host_callback, void* host_handle) noexcept;
    ~CauchyNoise() override;

    void OnPinStatusChange(ZTPin* pin) noexcept override;
    // Builds the tables, selects ProcessNoise, sets up the pins and reports
    // "Out" as streaming from the current sample clock.
    bool Open() noexcept override;
    void Close() noexcept override;
    // Pins 0 to 3; false and nothing written for any other index.
    bool GetPinProperties(int32_t index, PinProperties* properties) noexcept override;

    // The process routine, on the audio thread: reads Gain, Range and Sparse
    // and writes Out for count samples from position start of every buffer.
    // Out may share an input's buffer. A count of 0 or less, or a buffer the
    // host never bound, does nothing: no sample read, no draw, nothing written.
    void KRAKLE_REGISTER_ARGS ProcessNoise(int32_t start, int32_t count) noexcept;

    // The module's texts for getModuleProperties.
    static const char* const kName;
    static const char* const kIdentifier;
    static const char* const kAbout;

private:
    // Set by the host through the pins' value_address; never by the module.
    // Null until the host binds them.
    float* m_range_buffer = nullptr;
    float* m_sparse_buffer = nullptr;
    float* m_gain_buffer = nullptr;
    float* m_out_buffer = nullptr;

    // The arithmetic and its caches; the random state is the thread's.
    noise::NoiseGenerator m_generator;
};

#endif
