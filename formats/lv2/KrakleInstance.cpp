/*
 * Connects the host's port buffers to the noise core for three port layouts. The constructor turns
 * the layout's port table into a map from port index to buffer slot, and the rest of the code
 * works on slots alone. A run first reports latency, then hands on the controls whose bits
 * changed, then begins a block in the core. It renders that block in one go, or in spans cut at
 * transport events when a position port is connected and the host mapped the needed URIDs.
 */
#include "KrakleInstance.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

namespace krakle_lv2 {

namespace {

using krakle_daw::Layout;

// What the control slots a plug-in does not have read: bits 0, as they hold.
const float kNoControlValue = 0.0f;

// Writes the table's length to count and returns its first entry. STEREO leaves the switch instead
// of returning inside it, so every path ends in a return.
const Port* PortsOf(Layout layout, uint32_t& count) noexcept {
    switch (layout) {
    case Layout::PER_SAMPLE: count = sizeof kPerSamplePorts / sizeof kPerSamplePorts[0]; return kPerSamplePorts;
    case Layout::MONO: count = sizeof kMonoPorts / sizeof kMonoPorts[0]; return kMonoPorts;
    case Layout::STEREO: break;
    }
    count = sizeof kStereoPorts / sizeof kStereoPorts[0];
    return kStereoPorts;
}

}  // namespace

KrakleInstance::KrakleInstance(Layout layout, double sample_rate, const LV2_URID_Map* map) noexcept
    : m_per_sample(layout == Layout::PER_SAMPLE), m_noise(layout) {
    const Port* ports = PortsOf(layout, m_port_count);
    // A port whose role the switch below does not handle keeps this slot: ConnectPort can still
    // store a pointer there, and no run reads it.
    for (uint8_t& buffer : m_buffer_of_port) buffer = BUFFER_UNUSED;
    // Slots beyond the layout's own controls keep these values, so the eight-way comparison in
    // RunAs can dereference every one of them.
    for (uint32_t i = 0; i < kMaxControls; ++i) {
        m_buffers[i] = const_cast<float*>(&kNoControlValue);
        m_control_ids[i] = krakle_daw::CONTROL_COUNT;  // SetControl ignores it
    }
    uint32_t control_count = 0;
    for (uint32_t port = 0; port < m_port_count; ++port) {
        switch (ports[port].role) {
        case PortRole::CONTROL:
            // The id and the slot must both be stored before ConnectPort is called, because it
            // looks them up to find the default whose address replaces null.
            m_control_ids[control_count] = static_cast<uint8_t>(ports[port].control);
            m_control_bits[control_count] = 0x7FC0DEADu;
            m_buffer_of_port[port] = static_cast<uint8_t>(control_count++);
            ConnectPort(port, nullptr);
            break;
        // For a CV port the control field is an offset from BUFFER_CV: with eight controls
        // BUFFER_CV is 12, so offset 2 lands in slot 14.
        case PortRole::CV: m_buffer_of_port[port] = static_cast<uint8_t>(BUFFER_CV + ports[port].control); break;
        case PortRole::OUT_LEFT: m_buffer_of_port[port] = BUFFER_OUT; break;
        case PortRole::OUT_RIGHT: m_buffer_of_port[port] = BUFFER_RIGHT; break;
        case PortRole::POSITION: m_buffer_of_port[port] = BUFFER_POSITION; break;
        case PortRole::LATENCY: m_buffer_of_port[port] = BUFFER_LATENCY; break;
        }
    }
    // Without a map, or in the per-sample layout, the URIDs stay 0, which LV2 reserves as no valid
    // id; RunAs reads a time_position of 0 as no transport to follow.
    if (map && layout != Layout::PER_SAMPLE) {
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
    m_noise.SetSampleRate(sample_rate);
}

void KrakleInstance::Activate() noexcept { m_noise.Activate(); }

// Sorts one event into rolling, stopped or of no interest. Speed is looked at before frame, so a
// stop counts even when the message carries no frame. The caller may use frame as a position only
// when the result is ROLLING.
KrakleInstance::Transport KrakleInstance::TransportOf(const LV2_Atom* message, int64_t& frame) const noexcept {
    if (message->type != m_urids.atom_object && message->type != m_urids.atom_blank) return Transport::NONE;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(message);
    if (object->body.otype != m_urids.time_position) return Transport::NONE;
    const LV2_Atom* frame_atom = nullptr;
    const LV2_Atom* speed_atom = nullptr;
    // A property the object lacks leaves its pointer null; the closing 0 ends the argument list.
    lv2_atom_object_get(object, m_urids.time_frame, &frame_atom, m_urids.time_speed, &speed_atom, 0);
    if (speed_atom) {
        // Only a Float or Double of exactly 0 means stopped. A negative speed counts as rolling,
        // as does one of another atom type, which leaves the 1.0 in place.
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
    return frame >= 0 ? Transport::ROLLING : Transport::NONE;
}

// Renders the samples from from up to but not including to. An empty span returns at once, as
// happens when two events share a sample or one sits at the block's start.
template <bool kPerSample>
void KrakleInstance::RenderSpan(uint32_t from, uint32_t to) noexcept {
    if (to <= from) return;
    // Null has to stay null: adding the offset to it would make an unconnected port look like a
    // buffer.
    const auto at = [from](void* buffer) { return buffer ? static_cast<float*>(buffer) + from : nullptr; };
    if (kPerSample) {
        m_noise.RenderPerSample(at(m_buffers[BUFFER_CV]), at(m_buffers[BUFFER_CV + 1]), at(m_buffers[BUFFER_CV + 2]),
                               at(m_buffers[BUFFER_OUT]), to - from);
    } else {
        m_noise.Render(at(m_buffers[BUFFER_OUT]), at(m_buffers[BUFFER_RIGHT]), to - from);
    }
}

// Compares bit patterns, not floats, so an unchanged NaN is not sent again on every run. The raw
// value is what gets remembered, so a value out of range is also handed on just once.
void KrakleInstance::TakeChangedControls() noexcept {
    for (uint32_t i = 0; i < kMaxControls; ++i) {
        const float value = *static_cast<const float*>(m_buffers[i]);
        const uint32_t bits = noise::BitsOf(value);
        if (bits == m_control_bits[i]) continue;
        m_control_bits[i] = bits;
        m_noise.SetControl(m_control_ids[i], value);
    }
}

template <bool kPerSample>
void KrakleInstance::RunAs(uint32_t sample_count) noexcept {
    // Written ahead of the early return, so the host gets the latency even from a run of 0 samples
    // or one without outputs. Control changes wait for the next run that renders.
    if (m_buffers[BUFFER_LATENCY]) *static_cast<float*>(m_buffers[BUFFER_LATENCY]) = 0.0f;
    if ((!m_buffers[BUFFER_OUT] && !m_buffers[BUFFER_RIGHT]) || sample_count == 0) return;
    // Most runs bring no new value: every control input read and compared
    // in one pass of a fixed count without a branch (written out: a loop
    // of eight costs as much as its work), the core told only of a change.
    static_assert(kMaxControls == 8, "the comparison below reads eight controls");
    // The XOR is 0 only for identical bits: 0.5 (0x3F000000) against 0.25 (0x3E800000) gives
    // 0x01800000, which survives the ORs below and makes changed nonzero.
    const auto differs = [this](uint32_t i) {
        return noise::BitsOf(*static_cast<const float*>(m_buffers[i])) ^ m_control_bits[i];
    };
    const uint32_t changed = (differs(0) | differs(1)) | (differs(2) | differs(3)) |
                             ((differs(4) | differs(5)) | (differs(6) | differs(7)));
    if (changed != 0) TakeChangedControls();
    // Once per run, not once per span: RunTimeline relies on it having been called.
    m_noise.BeginBlock();
    // A transport to follow: the block in spans between its events, out of
    // line so that the usual run (no position port, or a host without
    // time:Position) stays a short one.
    if (!kPerSample && m_buffers[BUFFER_POSITION] && m_urids.time_position != 0) {
        RunTimeline(sample_count);
        return;
    }
    RenderSpan<kPerSample>(0, sample_count);
}

// Renders up to each transport event, applies it, then goes on from there. With 256 samples and
// events at 64 and 300, it renders 0 to 64, applies the first, renders 64 to 256, applies the
// second, and the last span is empty.
void KrakleInstance::RunTimeline(uint32_t sample_count) noexcept {
    uint32_t done = 0;
    const auto* position = static_cast<const LV2_Atom_Sequence*>(m_buffers[BUFFER_POSITION]);
    LV2_ATOM_SEQUENCE_FOREACH(position, event) {
        int64_t frame = 0;
        const Transport transport = TransportOf(&event->body, frame);
        if (transport == Transport::NONE) continue;
        // Events come in time order; one outside the block counts at its edge.
        const int64_t at = event->time.frames;
        // Compared as signed 64-bit and narrowed only once known to lie inside the block. An event
        // earlier than done is taken at done, so no sample is rendered twice.
        const uint32_t from = at <= static_cast<int64_t>(done)           ? done
                              : at >= static_cast<int64_t>(sample_count) ? sample_count
                                                                         : static_cast<uint32_t>(at);
        // The samples before the event must be rendered first, under the old transport state.
        RenderSpan<false>(done, from);
        done = from;
        m_noise.Transport(transport == Transport::ROLLING, frame);
    }
    RenderSpan<false>(done, sample_count);
}

// The template's body is in this source file while Lv2Entry.cpp calls both forms, so both are
// instantiated here for the linker.
template void KrakleInstance::RunAs<true>(uint32_t) noexcept;
template void KrakleInstance::RunAs<false>(uint32_t) noexcept;

}  // namespace krakle_lv2
