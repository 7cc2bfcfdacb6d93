/*
 * Renders noise for one LV2 instance, cutting each block into spans at the transport messages and
 * each span into chunks of at most kChunk samples. Run settles the seed, the level factor and the
 * place on the timeline first, then alternates RenderSpan up to an event with Locate at it.
 * TakeSeed and Locate overwrite the random states that rendering draws from, so the order of these
 * calls decides which draw a sample gets. Activate only marks the seed as pending; the next Run
 * that renders takes it.
 */
#include "KrakleInstance.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <cmath>

#include "formats/InstanceSeed.h"
#include "noise/math/NoiseBits.h"

namespace krakle_lv2 {

namespace {

// Same order as m_constants: gain, range, sparse.
constexpr float kInputDefaults[3] = {kDefaultGain, kDefaultRange, kDefaultSparse};

uint32_t PortCountOf(InputKind kind) noexcept {
    switch (kind) {
    case InputKind::PER_SAMPLE: return kPerSamplePortCount;
    case InputKind::CONTROLS: return kControlsPortCount;
    case InputKind::STEREO: return kStereoPortCount;
    }
    // Reached only by a value outside the enum; a port count of 0 makes ConnectPort ignore every
    // index.
    return 0;
}

}  // namespace

// Keeps the samples already written while the value's bits stay the same: a chunk of 64 and then
// one of 256 write 64 and 192 samples. The count must not exceed kChunk, which RenderSpan ensures,
// as nothing is checked here.
void KrakleInstance::ConstantInput::Fill(float value, int32_t count) noexcept {
    const uint32_t value_bits = noise::BitsOf(value);
    if (value_bits != bits) {
        bits = value_bits;
        filled = 0;
    }
    for (; filled < count; ++filled) samples[filled] = value;
}

KrakleInstance::KrakleInstance(InputKind kind, const LV2_URID_Map* map) noexcept
    : m_kind(kind), m_port_count(PortCountOf(kind)) {
    // Without a map the URIDs stay 0, which LV2 reserves as no URID; Run tests time_position for 0
    // before it reads the position port.
    if (map && kind != InputKind::PER_SAMPLE) {
        m_urids.atom_blank = map->map(map->handle, LV2_ATOM__Blank);
        m_urids.atom_object = map->map(map->handle, LV2_ATOM__Object);
        m_urids.atom_long = map->map(map->handle, LV2_ATOM__Long);
        m_urids.atom_int = map->map(map->handle, LV2_ATOM__Int);
        m_urids.atom_float = map->map(map->handle, LV2_ATOM__Float);
        m_urids.atom_double = map->map(map->handle, LV2_ATOM__Double);
        m_urids.time_position = map->map(map->handle, LV2_TIME__Position);
        m_urids.time_frame = map->map(map->handle, LV2_TIME__frame);
        m_urids.time_speed = map->map(map->handle, LV2_TIME__speed);
    }
    m_generator.Start();
    // ConstantInput has no initialisers and Fill reads both fields, so they need values before the
    // first Run.
    for (int i = 0; i < 3; ++i) {
        m_constants[i].bits = noise::BitsOf(kInputDefaults[i]);
        m_constants[i].filled = 0;
    }
    Activate();
}

void KrakleInstance::ConnectPort(uint32_t port, void* data) noexcept {
    if (port >= m_port_count) return;
    // The controls plug-in has no out_r: its ports 7 and 8 are position and follow.
    const uint32_t slot = m_kind == InputKind::CONTROLS && port >= PORT_OUT_RIGHT ? port + 1 : port;
    // The position port carries an atom sequence, not floats, so it has a pointer of its own and
    // its slot in m_ports stays null.
    if (slot == PORT_POSITION) {
        m_position = static_cast<const LV2_Atom_Sequence*>(data);
    } else {
        m_ports[slot] = static_cast<float*>(data);
    }
}

KrakleInstance::Transport KrakleInstance::TransportOf(const LV2_Atom* message, int64_t& frame) const noexcept {
    if (message->type != m_urids.atom_object && message->type != m_urids.atom_blank) return Transport::NONE;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(message);
    if (object->body.otype != m_urids.time_position) return Transport::NONE;
    const LV2_Atom* frame_atom = nullptr;
    const LV2_Atom* speed_atom = nullptr;
    lv2_atom_object_get(object, m_urids.time_frame, &frame_atom, m_urids.time_speed, &speed_atom, 0);
    // Speed is judged before the frame, so a stop message without a frame still counts as STOPPED.
    // A speed of another atom type leaves 1.0 and counts as rolling.
    if (speed_atom) {
        double speed = 1.0;
        if (speed_atom->type == m_urids.atom_float) speed = reinterpret_cast<const LV2_Atom_Float*>(speed_atom)->body;
        if (speed_atom->type == m_urids.atom_double) speed = reinterpret_cast<const LV2_Atom_Double*>(speed_atom)->body;
        // Stopped: a host repeating the same frame every cycle must not loop one block.
        if (speed == 0.0) return Transport::STOPPED;
    }
    if (!frame_atom) return Transport::NONE;
    if (frame_atom->type == m_urids.atom_long) {
        frame = reinterpret_cast<const LV2_Atom_Long*>(frame_atom)->body;
    } else if (frame_atom->type == m_urids.atom_int) {
        frame = reinterpret_cast<const LV2_Atom_Int*>(frame_atom)->body;
    } else {
        return Transport::NONE;
    }
    // A negative frame is refused because Locate casts it to unsigned and m_timeline_frame uses -1
    // for no rolling transport.
    return frame >= 0 ? Transport::ROLLING : Transport::NONE;
}

// Starts from the seed, not from the current states, so repeated locates do not add up: frame 0
// gives the seed itself, frame 48000 the state 48000 draws later. Needs a seed of 1 or more, since
// seed 0 stands for m_unique_state; Run's follow condition ensures that.
void KrakleInstance::Locate(int64_t frame) noexcept {
    m_state = noise::AdvanceState(m_seed, static_cast<uint64_t>(frame));
    m_right_state = noise::AdvanceState(noise::PartnerState(m_seed), static_cast<uint64_t>(frame));
}

void KrakleInstance::Activate() noexcept {
    m_unique_state = noise::UniqueState();
    m_seed_pending = true;
    m_timeline_frame = -1;
    m_following = false;
}

bool KrakleInstance::TakeSeed() noexcept {
    const float* seed_port = m_ports[PORT_SEED];
    const uint32_t seed = noise::SeedFromControl(seed_port ? *seed_port : kDefaultSeed);
    // A pending seed restarts the sequence even when its value equals the one in use, as after a
    // second Activate.
    if (!m_seed_pending && seed == m_seed) return false;
    // A change to 0 mid-run draws a state of its own; UniqueState is
    // real-time safe after its first call, made at construction.
    if (seed == 0 && !m_seed_pending) m_unique_state = noise::UniqueState();
    m_state = seed == 0 ? m_unique_state : seed;
    m_right_state = noise::PartnerState(m_state);
    m_seed = seed;
    m_seed_pending = false;
    return true;
}

float KrakleInstance::ControlValue(uint32_t port, float fallback) const noexcept {
    const float* data = m_ports[port];
    return data && *data == *data ? *data : fallback;  // a NaN control counts as its default
}

// The pointer returned for a constant is valid until that constant is filled again, so gain, range
// and sparse each need their own to be read together.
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
    // NaN fails both comparisons and passes through them unchanged, which leaves it for the last
    // line to turn into 0.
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

void KrakleInstance::RenderSpan(uint32_t from, uint32_t to, bool shaped, bool limit) noexcept {
    float* out = m_ports[PORT_OUT];
    float* right = m_kind == InputKind::STEREO ? m_ports[PORT_OUT_RIGHT] : nullptr;
    for (uint32_t done = from; done < to;) {
        const uint32_t left = to - done;
        // Compared as unsigned before the cast, so a very long span cannot turn negative. A span
        // of 600 samples goes out as 256, 256 and 88.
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

void KrakleInstance::Run(uint32_t sample_count) noexcept {
    float* out = m_ports[PORT_OUT];
    float* right = m_kind == InputKind::STEREO ? m_ports[PORT_OUT_RIGHT] : nullptr;
    // Returning ahead of TakeSeed keeps a pending restart for the first Run that renders.
    if ((!out && !right) || sample_count == 0) return;
    const bool restarted = TakeSeed();
    bool shaped = false, limit = false;
    if (m_kind != InputKind::PER_SAMPLE) {
        const float level = ControlValue(PORT_LEVEL, kDefaultLevel);
        // The power is computed only when the level's bits change; -20 dB gives a factor of 0.1.
        if (noise::BitsOf(level) != noise::BitsOf(m_level_db)) {
            m_level_db = level;
            m_level_factor = std::pow(10.0, static_cast<double>(level) / 20.0);
        }
        limit = ControlValue(PORT_LIMIT, kDefaultLimit) > 0.5f;
        shaped = limit || m_level_factor != 1.0;
    }
    const bool timeline = m_position && m_urids.time_position != 0;
    const bool follow = timeline && m_seed != 0 && ControlValue(PORT_FOLLOW, kDefaultFollow) > 0.5f;
    // A new seed, or follow switched on, while the transport rolls: the
    // sequence takes its place on the timeline at once, not at the next locate.
    if (follow && m_timeline_frame >= 0 && (restarted || !m_following)) Locate(m_timeline_frame);
    m_following = follow;
    uint32_t done = 0;
    if (timeline) {
        LV2_ATOM_SEQUENCE_FOREACH(m_position, event) {
            int64_t frame = 0;
            const Transport transport = TransportOf(&event->body, frame);
            if (transport == Transport::NONE) continue;
            // Events come in time order; one outside the block counts at its edge.
            const int64_t at = event->time.frames;
            // Clamping keeps done from moving back or past the block. With 256 samples and done at
            // 100, an event at 40 acts at 100 after an empty span, and one at 300 acts at 256.
            const uint32_t from = at <= static_cast<int64_t>(done)       ? done
                                  : at >= static_cast<int64_t>(sample_count) ? sample_count
                                                                             : static_cast<uint32_t>(at);
            // The samples before the event must be drawn from the old states, so this comes before
            // Locate.
            RenderSpan(done, from, shaped, limit);
            done = from;
            // Tracked with follow off too, so that switching it on later can find the current
            // frame.
            m_timeline_frame = transport == Transport::ROLLING ? frame : -1;
            if (follow && transport == Transport::ROLLING) Locate(frame);
        }
    }
    RenderSpan(done, sample_count, shaped, limit);
    // Adds only the samples since the last counted event, or the whole block without one: frame
    // 48000 at sample 100 of 256 makes the next block start at 48156.
    if (m_timeline_frame >= 0) m_timeline_frame += sample_count - done;
}

}  // namespace krakle_lv2
