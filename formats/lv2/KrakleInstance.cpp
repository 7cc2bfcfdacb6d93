#include "KrakleInstance.h"

#include <cmath>

#include "noise/InstanceSeed.h"
#include "noise/NoiseBits.h"

namespace krakle_lv2 {

namespace {

constexpr float kInputDefaults[3] = {kDefaultGain, kDefaultRange, kDefaultSparse};

uint32_t PortCountOf(InputKind kind) noexcept {
    switch (kind) {
    case InputKind::PER_SAMPLE: return kPerSamplePortCount;
    case InputKind::CONTROLS: return kControlsPortCount;
    case InputKind::STEREO: return kStereoPortCount;
    }
    return 0;
}

}  // namespace

void KrakleInstance::ConstantInput::Fill(float value, int32_t count) noexcept {
    const uint32_t value_bits = noise::BitsOf(value);
    if (value_bits != bits) {
        bits = value_bits;
        filled = 0;
    }
    for (; filled < count; ++filled) samples[filled] = value;
}

KrakleInstance::KrakleInstance(InputKind kind) noexcept : m_kind(kind), m_port_count(PortCountOf(kind)) {
    m_generator.Start();
    for (int i = 0; i < 3; ++i) {
        m_constants[i].bits = noise::BitsOf(kInputDefaults[i]);
        m_constants[i].filled = 0;
    }
    Activate();
}

void KrakleInstance::ConnectPort(uint32_t port, void* data) noexcept {
    if (port < m_port_count) m_ports[port] = static_cast<float*>(data);
}

void KrakleInstance::Activate() noexcept {
    m_unique_state = noise::UniqueState();
    m_seed_pending = true;
}

void KrakleInstance::TakeSeed() noexcept {
    const float* seed_port = m_ports[PORT_SEED];
    const uint32_t seed = noise::SeedFromControl(seed_port ? *seed_port : kDefaultSeed);
    if (!m_seed_pending && seed == m_seed) return;
    // A change to 0 mid-run draws a state of its own; UniqueState is
    // real-time safe after its first call, made at construction.
    if (seed == 0 && !m_seed_pending) m_unique_state = noise::UniqueState();
    m_state = seed == 0 ? m_unique_state : seed;
    m_right_state = noise::PartnerState(m_state);
    m_seed = seed;
    m_seed_pending = false;
}

float KrakleInstance::ControlValue(uint32_t port, float fallback) const noexcept {
    const float* data = m_ports[port];
    return data && *data == *data ? *data : fallback;  // a NaN control counts as its default
}

const float* KrakleInstance::InputAt(uint32_t port, float fallback, ConstantInput& constant, uint32_t offset,
                                     int32_t count) noexcept {
    const float* data = m_ports[port];
    if (data && m_kind == InputKind::PER_SAMPLE) return data + offset;
    constant.Fill(ControlValue(port, fallback), count);
    return constant.samples;
}

namespace {

// Within +-1, NaN as 0; branch-free, so that the loops below vectorize.
inline float Limited(float y) noexcept {
    y = y > 1.0f ? 1.0f : y;
    y = y < -1.0f ? -1.0f : y;
    return y == y ? y : 0.0f;
}

}  // namespace

void KrakleInstance::Shape(float* out, int32_t count, double factor, bool limit) const noexcept {
    if (factor == 1.0) {
        for (int32_t i = 0; i < count; ++i) out[i] = Limited(out[i]);  // only called with the limit on
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const float y = static_cast<float>(static_cast<double>(out[i]) * factor);
        out[i] = limit ? Limited(y) : y;
    }
}

void KrakleInstance::Run(uint32_t sample_count) noexcept {
    float* out = m_ports[PORT_OUT];
    float* right = m_kind == InputKind::STEREO ? m_ports[PORT_OUT_RIGHT] : nullptr;
    if ((!out && !right) || sample_count == 0) return;
    TakeSeed();
    bool shaped = false, limit = false;
    if (m_kind != InputKind::PER_SAMPLE) {
        const float level = ControlValue(PORT_LEVEL, kDefaultLevel);
        if (noise::BitsOf(level) != noise::BitsOf(m_level_db)) {
            m_level_db = level;
            m_level_factor = std::pow(10.0, static_cast<double>(level) / 20.0);
        }
        limit = ControlValue(PORT_LIMIT, kDefaultLimit) > 0.5f;
        shaped = limit || m_level_factor != 1.0;
    }
    for (uint32_t done = 0; done < sample_count;) {
        const uint32_t left = sample_count - done;
        const int32_t count = left < static_cast<uint32_t>(kChunk) ? static_cast<int32_t>(left) : kChunk;
        const float* gain = InputAt(PORT_GAIN, kDefaultGain, m_constants[0], done, count);
        const float* range = InputAt(PORT_RANGE, kDefaultRange, m_constants[1], done, count);
        const float* sparse = InputAt(PORT_SPARSE, kDefaultSparse, m_constants[2], done, count);
        if (out) {
            m_generator.Render(gain, range, sparse, out + done, count, m_state);
            if (shaped) Shape(out + done, count, m_level_factor, limit);
        }
        if (right) {
            m_generator.Render(gain, range, sparse, right + done, count, m_right_state);
            if (shaped) Shape(right + done, count, m_level_factor, limit);
        }
        done += static_cast<uint32_t>(count);
    }
}

}  // namespace krakle_lv2
