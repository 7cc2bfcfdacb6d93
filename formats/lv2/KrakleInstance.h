// One instance of a Krakle LV2 plug-in: the noise generator, its own random
// state (two for the stereo plug-in) and the host's port buffers.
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
#include "noise/NoiseGenerator.h"

namespace krakle_lv2 {

enum class InputKind {
    PER_SAMPLE,  // gain, range and sparse are audio ports; raw output
    CONTROLS,    // gain, range and sparse are control ports; level and limit
    STEREO       // CONTROLS with a second output from a second sequence
};

class KrakleInstance {
public:
    // map (the host's urid:map, may be null) gives the URIDs of the
    // transport's messages; without it the position port is ignored.
    KrakleInstance(InputKind kind, const LV2_URID_Map* map) noexcept;
    KrakleInstance(const KrakleInstance&) = delete;
    KrakleInstance& operator=(const KrakleInstance&) = delete;

    // An index past the plug-in's last port is ignored; null disconnects the port.
    void ConnectPort(uint32_t port, void* data) noexcept;

    // Restarts the sequence: the seed control's value at the next Run picks
    // the state (N for seed N, or a state drawn here for seed 0).
    void Activate() noexcept;

    // Renders sample_count samples into the out ports.
    // - every out unconnected, or a count of 0: writes nothing, draws nothing;
    //   a stereo output left unconnected draws nothing for its channel;
    // - the seed is read at the start of every Run: a value that differs
    //   from the one in use restarts the sequence from that seed's state
    //   (seed 0: a state of the instance's own, drawn afresh);
    // - an input unconnected: its default value (PortLayout.h) on every sample;
    // - per-sample inputs reach the arithmetic as they are, NaN included;
    // - a control that is NaN counts as its default; other values, out of the
    //   declared range too, reach the arithmetic as they are;
    // - controls and stereo: the samples are scaled by the level (dB); with
    //   the limit on (any value above 0.5) a sample beyond +-1 leaves as +-1
    //   and a NaN one as 0. At 0 dB with the limit off the samples are the
    //   per-sample plug-in's, bit for bit;
    // - controls and stereo, with a seed of 1 or more and follow on: a
    //   time:Position in the position port that carries time:frame F (and a
    //   time:speed other than 0, or none) moves the sequence, from that
    //   event's sample on, to the seed's state advanced by F draws (the right
    //   channel: its partner state advanced by F), so the sample for timeline
    //   frame F is the same in playback, a bounce, a loop and after a locate.
    //   Between such events, and without them, the sequence runs on as usual.
    //   While the transport rolls (the last such event, counted on by the
    //   samples since), a new seed or follow switched on places the sequence
    //   on the timeline at the start of the block, as an event there would;
    //   a stopped transport, or none, leaves them to start it as above.
    void Run(uint32_t sample_count) noexcept;

private:
    // Samples rendered per call of the generator when an input is a constant.
    static constexpr int32_t kChunk = 256;

    // A control's value spread over the samples a chunk reads: only as many
    // as the chunk takes are written, so a control that changes on every
    // short run costs its run's samples, not kChunk.
    struct ConstantInput {
        float samples[kChunk];
        uint32_t bits;   // the value in samples[0..filled), as a bit pattern
        int32_t filled;  // 0 to kChunk
        void Fill(float value, int32_t count) noexcept;
    };

    // Takes the seed control's value; true when it restarted the sequence.
    bool TakeSeed() noexcept;
    // The input for samples [offset, offset + count): the port's own samples
    // or constant's, its first count filled with the value that applies.
    const float* InputAt(uint32_t port, float fallback, ConstantInput& constant, uint32_t offset,
                         int32_t count) noexcept;
    float ControlValue(uint32_t port, float fallback) const noexcept;
    // Samples [from, to) of the block into the connected outputs.
    void RenderSpan(uint32_t from, uint32_t to, bool shaped, bool limit) noexcept;
    // A transport message: rolling at timeline frame F (in frame), stopped,
    // or none that counts.
    enum class Transport { NONE, ROLLING, STOPPED };
    Transport TransportOf(const LV2_Atom* message, int64_t& frame) const noexcept;
    // Both states to the seed's advanced by frame draws.
    void Locate(int64_t frame) noexcept;
    // Level and limit on out[0..count).
    void Shape(float* out, int32_t count, double factor, bool limit) const noexcept;

    struct Urids {
        LV2_URID atom_blank = 0, atom_object = 0, atom_long = 0, atom_int = 0, atom_float = 0,
                 atom_double = 0, time_position = 0, time_frame = 0, time_speed = 0;
    };

    InputKind m_kind;
    uint32_t m_port_count;
    Urids m_urids;
    float* m_ports[PORT_COUNT] = {};
    const LV2_Atom_Sequence* m_position = nullptr;
    noise::NoiseGenerator m_generator;
    uint32_t m_state = 1;
    uint32_t m_right_state = 1;
    uint32_t m_unique_state = 1;  // for seed 0, drawn at activation
    uint32_t m_seed = 0;          // the seed the sequence started from
    bool m_seed_pending = true;
    int64_t m_timeline_frame = -1;  // the next sample's frame while the transport rolls, else -1
    bool m_following = false;       // follow was in effect in the last block
    float m_level_db = kDefaultLevel;
    double m_level_factor = 1.0;
    ConstantInput m_constants[3];
};

}  // namespace krakle_lv2

#endif
