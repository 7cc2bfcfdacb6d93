#include "ZTPin.h"

#include "boundary/HostCallback.h"
#include "ContractCheck.h"
#include "ZTModule_base.h"

namespace {
constexpr char kSource[] = "ZTPin";
// The lines the two checks of the pin class are known by in its reports.
constexpr int kTransmitValueChangeLine = 73;
constexpr int kGetCurrentSampleLine = 121;
}

void ZTPin::Init(ZTModule_base* module, int32_t index, int32_t datatype, void* variable) noexcept {
    m_module = module;
    m_index = index;
    m_datatype = datatype;
    m_variable = variable;
    m_status = STATUS_NONE;
    if (variable) {
        m_localvalue.value32 = 0;
        return;
    }
    switch (datatype) {
    case DT_LOCAL16:
        m_localvalue.value16 = 0;
        break;
    case DT_LOCAL8:
        m_localvalue.value8 = 0;
        break;
    case DT_LOCAL32:
        m_localvalue.value32 = 0;
        break;
    case DT_FSAMPLE:
        // Asked once; the pin keeps the buffer address from then on.
        m_localvalue.samples = reinterpret_cast<float*>(
            m_module->CallHost(HOST_GET_PIN_BUFFER, m_index, 0, nullptr, 0.0f));
        break;
    default:
        return;  // no storage: m_variable stays null
    }
    m_variable = &m_localvalue;
}

int32_t ZTPin::TransmitStatusChange(uint32_t sampleclock, int32_t status) noexcept {
    // The sample clock travels in the pointer argument.
    return static_cast<int32_t>(m_module->CallHost(
        HOST_SET_PIN_STATUS, m_index, status,
        reinterpret_cast<void*>(static_cast<uintptr_t>(sampleclock)), 0.0f));
}

void ZTPin::OnStatusUpdate(int32_t status) noexcept {
    m_status = status;
    m_module->OnPinStatusChange(this);
    if (status == STATUS_MOMENTARY) m_status = STATUS_NONE;
}

int32_t ZTPin::TransmitValueChange(uint32_t sampleclock, int32_t value) noexcept {
    ZT_CONTRACT_AT(kSource, kTransmitValueChangeLine, sampleclock >= m_module->SampleClock());
    return static_cast<int32_t>(m_module->CallHost(
        HOST_SET_PIN_VALUE, m_index, value,
        reinterpret_cast<void*>(static_cast<uintptr_t>(sampleclock)), 0.0f));
}

bool ZTPin::QueryPin() noexcept {
    return m_module->CallHost(HOST_QUERY_PIN, m_index, 0, nullptr, 0.0f) != 0;
}

float ZTPin::GetCurrentSample() noexcept {
    ZT_CONTRACT_AT(kSource, kGetCurrentSampleLine, m_datatype == DT_FSAMPLE);
    const uint32_t buffer_start =
        static_cast<uint32_t>(m_module->CallHost(HOST_GET_PIN_SAMPLE_OFFSET, m_index, 0, nullptr, 0.0f));
    // A pin without storage has no buffer to read.
    if (!m_variable) return 0.0f;
    const float* samples = *static_cast<float* const*>(m_variable);
    if (!samples) return 0.0f;
    return samples[m_module->SampleClock() - buffer_start];
}
