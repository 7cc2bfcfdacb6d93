/*
 * Renders an instance's noise block by block from its stored controls, one generator state per
 * channel and a frame on the host's timeline. SetControl only stores a value and raises m_changed;
 * TakeControls turns the stored values into states, level, limit and follow mode. MoveTransport
 * reads the seed and follow mode that TakeControls left, so a block needs the controls first, then
 * the transport, then Render, which draws from the states and carries the frame on. Activate marks
 * seed and ramp as pending, so that the next TakeControls starts both afresh.
 */
#include "formats/daw/DawNoise.h"

#include <cstring>

#include "formats/InstanceSeed.h"
#include "formats/daw/DecibelFactor.h"

namespace krakle_daw {

DawNoise::DawNoise(Layout layout) noexcept : m_layout(layout) {
    for (uint32_t i = 0; i < CONTROL_COUNT; ++i) m_controls[i] = kControlRanges[i].fallback;
    // TakeControls works the factor out again only when the level's bits change, so both have to
    // match the default from the start.
    m_level_bits = noise::BitsOf(m_controls[CONTROL_LEVEL]);
    m_level_factor = DecibelFactor(m_controls[CONTROL_LEVEL]);
    m_generator.Start();
    SetSampleRate(48000.0);
    Activate();
}

void DawNoise::SetSampleRate(double sample_rate) noexcept { m_ramp.SetLength(LevelRamp::LengthFor(sample_rate)); }

void DawNoise::SetControl(uint32_t control, float value) noexcept {
    if (control >= CONTROL_COUNT) return;
    const float taken = TakeControl(control, value);
    if (noise::BitsOf(taken) == noise::BitsOf(m_controls[control])) return;
    m_controls[control] = taken;
    m_changed = true;
}

float DawNoise::GetControl(uint32_t control) const noexcept {
    return control < CONTROL_COUNT ? m_controls[control] : 0.0f;
}

// Off gives exactly 0, the value Render looks for once the ramp is steady to skip the generator.
double DawNoise::TargetFactor() const noexcept {
    return m_controls[CONTROL_ENABLED] > 0.5f ? m_level_factor : 0.0;
}

void DawNoise::Activate() noexcept {
    m_unique_state = noise::UniqueState();
    m_seed_pending = true;
    m_changed = true;
    m_timeline_frame = -1;
    m_following = false;
    m_on_timeline = false;
    m_ramp_pending = true;
}

// The states depend on seed and frame alone: seed 5 at frame 480 is state 5 moved on by 480 draws,
// whatever was played before. The frame must not be negative, as the cast would make it a huge
// count; MoveTransport turns those away.
void DawNoise::Locate(int64_t frame) noexcept {
    m_state = noise::AdvanceState(m_seed, static_cast<uint64_t>(frame));
    m_right_state = noise::AdvanceState(noise::PartnerState(m_seed), static_cast<uint64_t>(frame));
    m_on_timeline = true;
}

void DawNoise::TakeControls() noexcept {
    m_changed = false;
    const uint32_t seed = noise::SeedFromControl(m_controls[CONTROL_SEED]);
    // m_seed_pending makes an unchanged seed restart too: after Activate, seed 7 begins at state 7
    // again.
    if (m_seed_pending || seed != m_seed) {
        // A change to 0 mid-run draws a state of its own; UniqueState is
        // real-time safe after its first call, made at construction.
        if (seed == 0 && !m_seed_pending) m_unique_state = noise::UniqueState();
        m_state = seed == 0 ? m_unique_state : seed;
        m_right_state = noise::PartnerState(m_state);
        m_seed = seed;
        m_seed_pending = false;
        m_on_timeline = false;
    }
    if (m_layout == Layout::PER_SAMPLE) return;
    const float level = m_controls[CONTROL_LEVEL];
    if (noise::BitsOf(level) != m_level_bits) {
        m_level_bits = noise::BitsOf(level);
        m_level_factor = DecibelFactor(level);
    }
    m_limit = m_controls[CONTROL_OVERS] < 0.5f;
    // The first block after activation starts at its level, with no ramp.
    if (m_ramp_pending) {
        m_ramp.Reset(TargetFactor());
        m_ramp_pending = false;
    } else {
        m_ramp.SetTarget(TargetFactor());
    }
    m_following = m_seed != 0 && m_controls[CONTROL_FOLLOW] > 0.5f;
    // With Follow off, MoveTransport records new frames without moving the states, so switching it
    // on again must locate afresh.
    if (!m_following) m_on_timeline = false;
}

void DawNoise::MoveTransport(bool rolling, int64_t frame) noexcept {
    if (!rolling || frame < 0) {
        m_timeline_frame = -1;
        m_on_timeline = false;
        return;
    }
    // Rolling on from where the last block left off changes nothing: the
    // states are there already. Anything else (a locate, a loop) moves them.
    if (m_following && !(m_on_timeline && frame == m_timeline_frame)) {
        m_timeline_frame = frame;
        Locate(frame);
    }
    m_timeline_frame = frame;
}

namespace {

// The generator and the ramp count in int32_t: a longer block (no host's)
// goes in pieces of this many.
constexpr uint32_t kLongestPiece = 0x40000000u;

}  // namespace

// Each piece is short enough for Render not to come back here: 0x50000000 samples go as 0x40000000
// and 0x10000000. A null channel stays null rather than being offset.
void DawNoise::RenderInPieces(float* left, float* right, uint32_t count) noexcept {
    for (uint32_t done = 0; done < count;) {
        const uint32_t piece = count - done < kLongestPiece ? count - done : kLongestPiece;
        Render(left ? left + done : nullptr, right ? right + done : nullptr, piece);
        done += piece;
    }
}

void DawNoise::Render(float* left, float* right, uint32_t count) noexcept {
    if (m_layout == Layout::PER_SAMPLE) {
        RenderPerSample(nullptr, nullptr, nullptr, left, count);
        return;
    }
    if (m_layout != Layout::STEREO) right = nullptr;
    if (count == 0) return;
    if (count > kLongestPiece) {
        RenderInPieces(left, right, count);
        return;
    }
    if (!left && !right) {
        m_on_timeline = false;  // the states stayed where they were
    } else if (m_ramp.Steady() && m_ramp.Target() == 0.0) {
        // Bypassed and faded out: silence, and the sequence moves on as if drawn.
        if (left) {
            std::memset(left, 0, count * sizeof(float));
            m_state = noise::AdvanceState(m_state, count);
        }
        if (right) {
            std::memset(right, 0, count * sizeof(float));
            m_right_state = noise::AdvanceState(m_right_state, count);
        }
    } else {
        const float gain = m_controls[CONTROL_GAIN], range = m_controls[CONTROL_RANGE],
                    sparse = m_controls[CONTROL_SPARSE];
        const auto samples = static_cast<int32_t>(count);
        if (left) m_generator.RenderHeld(gain, range, sparse, left, samples, m_state);
        if (right) m_generator.RenderHeld(gain, range, sparse, right, samples, m_right_state);
        m_ramp.Apply(left, right, samples, m_limit);
    }
    // A frame of -1 means the transport gave no position; the states then run on freely, so the
    // next rolling block that follows must locate.
    if (m_timeline_frame >= 0) {
        m_timeline_frame += count;
    } else {
        m_on_timeline = false;
    }
}

void DawNoise::RenderPerSample(const float* gain, const float* range, const float* sparse, float* out,
                               uint32_t count) noexcept {
    if (!out) return;
    for (uint32_t done = 0; done < count;) {
        const uint32_t left = count - done;
        // Compared unsigned, so a count beyond int32_t is cut to kChunk rather than turning
        // negative.
        const int32_t chunk = left < static_cast<uint32_t>(kChunk) ? static_cast<int32_t>(left) : kChunk;
        const float* g = gain ? gain + done : m_constants[0].Fill(kControlRanges[CONTROL_GAIN].fallback, chunk);
        const float* r = range ? range + done : m_constants[1].Fill(kControlRanges[CONTROL_RANGE].fallback, chunk);
        const float* s = sparse ? sparse + done : m_constants[2].Fill(kControlRanges[CONTROL_SPARSE].fallback, chunk);
        m_generator.Render(g, r, s, out + done, chunk, m_state);
        done += static_cast<uint32_t>(chunk);
    }
}

}  // namespace krakle_daw
