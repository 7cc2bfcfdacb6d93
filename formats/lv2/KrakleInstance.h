// One instance of a Krakle LV2 plug-in: the host's port buffers over the DAW
// core (formats/daw/DawNoise.h), which holds every rule of the noise, the
// controls, the level, the limit, the bypass and the timeline.
//
// Threading as LV2 defines it: the constructor and Activate run in the
// instantiation class (never concurrently with Run), Run in the audio class.
// Run allocates nothing and locks nothing.
#ifndef KRAKLE_FORMATS_LV2_KRAKLEINSTANCE_H
#define KRAKLE_FORMATS_LV2_KRAKLEINSTANCE_H

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>

#include "PortLayout.h"
#include "formats/daw/DawNoise.h"
#include "noise/math/NoiseBits.h"
#include "noise/platform/IsaPlatform.h"

namespace krakle_lv2 {

class KrakleInstance {
public:
    // map (the host's urid:map, may be null) gives the URIDs of the
    // transport's messages; without it the position port is ignored.
    KrakleInstance(krakle_daw::Layout layout, double sample_rate, const LV2_URID_Map* map) noexcept;
    KrakleInstance(const KrakleInstance&) = delete;
    KrakleInstance& operator=(const KrakleInstance&) = delete;

    // An index past the plug-in's last port is ignored; null disconnects the port.
    void ConnectPort(uint32_t port, void* data) noexcept {
        if (port >= m_port_count) return;
        const uint8_t buffer = m_buffer_of_port[port];
        if (!data && buffer < kMaxControls) {
            // Read-only: Run only reads a control input's buffer.
            data = const_cast<float*>(&krakle_daw::kControlRanges[m_control_ids[buffer]].fallback);
        }
        m_buffers[buffer] = data;
    }

    // Restarts the sequence (DawNoise::Activate).
    void Activate() noexcept;

    // Renders sample_count samples into the out ports.
    // - every out unconnected, or a count of 0: writes nothing, draws nothing;
    // - control ports are read at the start of every Run, an unconnected one
    //   as its default, and taken as the DAW core takes them (NaN: the
    //   default; out of range: clamped);
    // - the per-sample plug-in's CV inputs reach the arithmetic as they are;
    // - a time:Position in the position port that carries time:frame F (and
    //   a time:speed other than 0, or none) says the transport rolls at F
    //   from that event's sample on; a speed of 0 says it stopped.
    void Run(uint32_t sample_count) noexcept {
        if (m_per_sample) {
            RunAs<true>(sample_count);
        } else {
            RunAs<false>(sample_count);
        }
    }
    // Run for a plug-in known to be the per-sample one (true) or not: what
    // each descriptor's run calls, without the test.
    template <bool kPerSample>
    void RunAs(uint32_t sample_count) noexcept;

private:
    enum class Transport { NONE, ROLLING, STOPPED };
    Transport TransportOf(const LV2_Atom* message, int64_t& frame) const noexcept;
    template <bool kPerSample>
    void RenderSpan(uint32_t from, uint32_t to) noexcept;
    // Takes the control inputs' values that differ from the last run's.
    KRAKLE_NOINLINE void TakeChangedControls() noexcept;
    // The MONO or STEREO block after BeginBlock, split at the position
    // port's transport events.
    KRAKLE_NOINLINE void RunTimeline(uint32_t sample_count) noexcept;

    struct Urids {
        LV2_URID atom_blank = 0, atom_object = 0, atom_long = 0, atom_int = 0, atom_float = 0,
                 atom_double = 0, time_position = 0, time_frame = 0, time_speed = 0;
    };

    // Hot first: what every run and every ConnectPort reads, in the
    // instance's first three cache lines.
    // Every port's buffer, at the index the port's slot names: the control
    // inputs first, side by side so that Run compares them all at once,
    // always CONTROL_COUNT of them (a plug-in with fewer has the rest read a
    // constant 0 whose bits they hold, so that they never differ); a
    // control input's buffer is never null.
    static constexpr uint32_t kMaxControls = krakle_daw::CONTROL_COUNT;
    enum Buffer : uint8_t {
        BUFFER_OUT = kMaxControls,
        BUFFER_RIGHT,
        BUFFER_LATENCY,
        BUFFER_POSITION,
        BUFFER_CV,  // three: gain, range, sparse
        BUFFER_UNUSED = BUFFER_CV + 3,  // a port the instance never reads
        BUFFER_COUNT
    };
    void* m_buffers[BUFFER_COUNT] = {};
    // The control inputs' values as last handed to the core (a NaN pattern
    // no port holds at first, so the first run hands every one on), and
    // their controls.
    uint32_t m_control_bits[kMaxControls] = {};
    uint8_t m_control_ids[kMaxControls] = {};
    // Which buffer each port's is; for a control input (below
    // kMaxControls) ConnectPort stores its default's address for null, so
    // that Run reads every control input alike.
    uint8_t m_buffer_of_port[kMaxPortCount] = {};
    uint32_t m_port_count;
    bool m_per_sample = false;
    Urids m_urids;
    // Last: what a run reads of the instance above and the core's own hot
    // fields at its start are one stretch of memory, the core's buffers for
    // constant inputs (rarely used) after it.
    krakle_daw::DawNoise m_noise;
};

}  // namespace krakle_lv2

#endif
