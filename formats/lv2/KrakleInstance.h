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
        if (!data && m_control_of_port[port] != kNoControl) {
            // Read-only: Run only reads a control input's buffer.
            data = const_cast<float*>(&krakle_daw::kControlRanges[m_control_ids[m_control_of_port[port]]].fallback);
        }
        *m_slots[port] = data;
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

    // Hot first: what every run reads, in the instance's first cache lines.
    // The control inputs, side by side so that Run compares them all at
    // once, always CONTROL_COUNT of them: their buffers (never null), their
    // controls, and the values as last handed to the core (a NaN pattern no
    // port holds at first, so the first run hands every one on). A plug-in
    // with fewer controls has the rest read a constant 0 whose bits they
    // hold, so that they never differ.
    static constexpr uint32_t kMaxControls = krakle_daw::CONTROL_COUNT;
    void* m_control_data[kMaxControls] = {};
    uint32_t m_control_bits[kMaxControls] = {};
    void* m_out = nullptr;
    void* m_right = nullptr;
    void* m_latency = nullptr;
    void* m_position = nullptr;
    bool m_per_sample = false;
    uint8_t m_control_ids[kMaxControls] = {};
    // Where ConnectPort stores each port's buffer (one of the members
    // around), and which control input a port is (kNoControl: none), whose
    // default's address it stores for null, so that Run reads every control
    // input alike.
    static constexpr uint8_t kNoControl = 0xFF;
    uint8_t m_control_of_port[kMaxPortCount] = {};
    uint32_t m_port_count;
    void** m_slots[kMaxPortCount] = {};
    void* m_cv[3] = {};
    void* m_unused = nullptr;  // the slot of a port the instance never reads
    Urids m_urids;
    // Last: what a run reads of the instance above and the core's own hot
    // fields at its start are one stretch of memory, the core's buffers for
    // constant inputs (rarely used) after it.
    krakle_daw::DawNoise m_noise;
};

}  // namespace krakle_lv2

#endif
