#include "KrakleInstance.h"


#include "noise/InstanceSeed.h"
#include "noise/NoiseBits.h"

namespace krakle_lv2 {

namespace {

constexpr float kInputDefaults[3] = {kDefaultGain, kDefaultRange, kDefaultSparse};

}  // namespace

void KrakleInstance::ConstantInput::Fill(float value, int32_t count) noexcept {
    const uint32_t value_bits = noise::BitsOf(value);
    if (value_bits != bits) {
        bits = value_bits;
        filled = 0;
    }
    for (; filled < count; ++filled) samples[filled] = value;
}

KrakleInstance::KrakleInstance(InputKind kind) noexcept : m_kind(kind) {
    m_generator.Start();
    for (int i = 0; i < 3; ++i) {
        m_constants[i].bits = noise::BitsOf(kInputDefaults[i]);
        m_constants[i].filled = 0;
    }
    Activate();
}

void KrakleInstance::ConnectPort(uint32_t port, void* data) noexcept {
    if (port < PORT_COUNT) m_ports[port] = static_cast<float*>(data);
}

void KrakleInstance::Activate() noexcept {
    m_unique_state = noise::UniqueState();
    m_seed_pending = true;
}

void KrakleInstance::TakeSeed() noexcept {
    const float* seed_port = m_ports[PORT_SEED];
    const uint32_t seed = noise::SeedFromControl(seed_port ? *seed_port : kDefaultSeed);
    m_state = seed == 0 ? m_unique_state : seed;
    m_seed_pending = false;
}

const float* KrakleInstance::InputAt(uint32_t port, float fallback, ConstantInput& constant, uint32_t offset,
                                     int32_t count) noexcept {
    const float* data = m_ports[port];
    if (data && m_kind == InputKind::PER_SAMPLE) return data + offset;
    float value = fallback;
    if (data && *data == *data) value = *data;  // a NaN control counts as its default
    constant.Fill(value, count);
    return constant.samples;
}

void KrakleInstance::Run(uint32_t sample_count) noexcept {
    float* out = m_ports[PORT_OUT];
    if (!out || sample_count == 0) return;
    if (m_seed_pending) TakeSeed();
    for (uint32_t done = 0; done < sample_count;) {
        const uint32_t left = sample_count - done;
        const int32_t count = left < static_cast<uint32_t>(kChunk) ? static_cast<int32_t>(left) : kChunk;
        const float* gain = InputAt(PORT_GAIN, kDefaultGain, m_constants[0], done, count);
        const float* range = InputAt(PORT_RANGE, kDefaultRange, m_constants[1], done, count);
        const float* sparse = InputAt(PORT_SPARSE, kDefaultSparse, m_constants[2], done, count);
        m_generator.Render(gain, range, sparse, out + done, count, m_state);
        done += static_cast<uint32_t>(count);
    }
}

}  // namespace krakle_lv2
