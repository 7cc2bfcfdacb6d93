/*
 * Joins the noise arithmetic to a host's pins and process calls. GetPinProperties gives the host
 * the addresses of four buffer pointers, Open starts the generator and selects ProcessNoise, and
 * each ProcessNoise call renders one stretch of those buffers. The random state belongs to the
 * thread, not the module, so it is loaded before a render and stored after it.
 */
#include "noise/CauchyNoise.h"

#include "noise/platform/RandomSource.h"

const char* const CauchyNoise::kName = "Krakle";
const char* const CauchyNoise::kIdentifier = "REG Krakle";
const char* const CauchyNoise::kAbout =
    "Krakle v.1.0 \n"
    "Written by the Krakle developers \n"
    "December 2026 \n"
    "\n"
    "Released under the MIT License: free to use, copy, modify and \n"
    "distribute, without warranty of any kind. See the LICENSE file. \n"
    "\n"
    "Generates noise using the Cauchy probability distribution.\n"
    "This models a sparse 'krakle' sound. Adjust SPARSE parameter to\n"
    "vary the output from white noise to 'krakle'.\n"
    "\n"
    "Apply a gain value (eg from an envelope) to vary the RANGE\n"
    "or GAIN of the noise, respectively.\n";

CauchyNoise::CauchyNoise(ZTHostCallback host_callback, void* host_handle) noexcept
    : ZTModule_base(host_callback, host_handle) {}

CauchyNoise::~CauchyNoise() = default;

void CauchyNoise::OnPinStatusChange(ZTPin*) noexcept {}

bool CauchyNoise::Open() noexcept {
    m_generator.Start();
    SetProcessFunction(ProcessRoutineOf<&CauchyNoise::ProcessNoise>());
    // Comes after the generator has started and the process routine is chosen, so both are in
    // place when the base class opens.
    ZTModule_base::Open();
    // A host that gave fewer pins has no "Out" to report.
    if (GetPinCount() > kOut) {
        // kOut is 3, so at least four pins exist here and the index is in range.
        const uint32_t clock = SampleClock();
        GetPin(kOut)->TransmitStatusChange(clock, STATUS_STREAMING);
    }
    return true;
}

void CauchyNoise::Close() noexcept { ZTModule_base::Close(); }

bool CauchyNoise::GetPinProperties(int32_t index, PinProperties* properties) noexcept {
    switch (index) {
    case kGain:
        properties->name = "Gain";
        properties->direction = PIN_INPUT;
        properties->default_text = "10";
        // The address of the pointer member, not of a buffer: what the host stores there is what
        // ProcessNoise reads on its next call.
        properties->value_address = &m_gain_buffer;
        break;
    case kRange:
        properties->name = "Range";
        properties->direction = PIN_INPUT;
        properties->default_text = "10";
        properties->value_address = &m_range_buffer;
        break;
    case kSparse:
        properties->name = "Sparse";
        properties->direction = PIN_INPUT;
        properties->default_text = "7";
        properties->extra_text = "15,0,15,0";
        properties->value_address = &m_sparse_buffer;
        break;
    case kOut:
        properties->name = "Out";
        properties->direction = PIN_OUTPUT;
        properties->value_address = &m_out_buffer;
        break;
    default:
        return false;
    }
    // Shared by all four pins; an unknown index has already returned with properties untouched.
    properties->datatype = DT_FSAMPLE;
    return true;
}

void KRAKLE_REGISTER_ARGS CauchyNoise::ProcessNoise(int32_t start, int32_t count) noexcept {
    if (count <= 0) return;
    if (!m_range_buffer || !m_sparse_buffer || !m_gain_buffer || !m_out_buffer) return;
    // start offsets all four buffers alike: start 64 with count 32 covers samples 64 to 95 of
    // each.
    const float* range = m_range_buffer + start;
    const float* sparse = m_sparse_buffer + start;
    const float* gain = m_gain_buffer + start;
    float* out = m_out_buffer + start;

    uint32_t state = noise::LoadThreadRandomState();
    m_generator.Render(gain, range, sparse, out, count, state);
    // Without this store the thread's next block would begin from the old state and repeat the
    // same draws.
    noise::StoreThreadRandomState(state);
}
