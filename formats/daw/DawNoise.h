// The DAW plug-ins' noise, whatever the format: one instance of Krakle
// (mono), Krakle Stereo or the per-sample Krakle CV, with its own random
// state(s), its controls, the output level and limit, the bypass fade and
// the timeline. A format's wrapper only hands its host's values and buffers
// on: every rule below holds in LV2, VST3 and CLAP alike.
//
// A block: BeginBlock, then Render (or RenderPerSample) over the block's
// samples, in as many calls as the wrapper likes, with Transport between
// them where the host's transport says something. Controls set between
// blocks act from the next BeginBlock on. The constructor and SetSampleRate
// are not for the audio thread; everything else allocates nothing, locks
// nothing and throws nothing.
#ifndef KRAKLE_FORMATS_DAW_DAWNOISE_H
#define KRAKLE_FORMATS_DAW_DAWNOISE_H

#include <cstdint>

#include "formats/daw/ConstantInput.h"
#include "formats/daw/DawControls.h"
#include "formats/daw/LevelRamp.h"
#include "noise/NoiseGenerator.h"
#include "noise/platform/IsaPlatform.h"

namespace krakle_daw {

enum class Layout {
    PER_SAMPLE,  // gain, range and sparse per sample; raw output, no level, limit or bypass
    MONO,        // gain, range and sparse as controls; level, limit, bypass
    STEREO       // MONO with a right channel from a second sequence
};

class DawNoise {
public:
    explicit DawNoise(Layout layout) noexcept;
    DawNoise(const DawNoise&) = delete;
    DawNoise& operator=(const DawNoise&) = delete;

    Layout GetLayout() const noexcept { return m_layout; }

    // The level's ramp: 20 ms at this rate (LevelRamp::LengthFor: a rate
    // of 0 or a bad one gives a ramp of one sample). 48 kHz until set.
    void SetSampleRate(double sample_rate) noexcept;

    // Restarts: the seed's value at the next BeginBlock picks the state (N
    // for seed N, a state drawn here for seed 0), the level's factor starts
    // at that block's target (no ramp), the timeline is unknown until a Transport says it rolls.
    void Activate() noexcept;

    // A control's value from the host or a saved state, taken as
    // TakeControl says (NaN: the default; clamped to the range). An id past
    // the last control is ignored. Acts from the next BeginBlock.
    void SetControl(uint32_t control, float value) noexcept;
    // The value in use, as taken.
    float GetControl(uint32_t control) const noexcept;

    // The start of a host's block: the seed is read, and a value that
    // differs from the one in use restarts the sequence from that seed's
    // state (seed 0: a state of the instance's own, drawn afresh); the
    // level, limit and bypass take their new values (a new level or bypass
    // starts the ramp). With a seed of 1 or more and follow on, while the
    // transport rolls, a new seed or follow switched on places the sequence
    // on the timeline here.
    void BeginBlock() noexcept {
        if (m_changed || m_seed_pending || m_ramp_pending) TakeControls();
        // A new seed, or follow switched on, while the transport rolls: the
        // sequence takes its place on the timeline at once, not at the next locate.
        if (m_following && m_timeline_frame >= 0 && !m_on_timeline) Locate(m_timeline_frame);
    }

    // The host's transport from the next sample on: rolling at timeline frame
    // frame (0 or more), or stopped. Rolling with a seed of 1 or more and
    // follow on, the sequence moves to the seed's state advanced by frame
    // draws (the right channel: its partner state advanced alike), so the
    // sample for timeline frame F is the same in playback, a bounce, a loop
    // and after a locate. Between calls the frame counts on by the samples
    // rendered; a stopped transport leaves the sequence running on.
    void Transport(bool rolling, int64_t frame) noexcept {
        // Stopped and still stopped (a host without a timeline): nothing to do.
        if (!rolling && m_timeline_frame < 0 && !m_on_timeline) return;
        MoveTransport(rolling, frame);
    }

    // MONO and STEREO: the next count samples into left and right (either
    // may be null: that channel draws nothing; right is ignored for MONO).
    // The samples are scaled by the level's factor (LevelRamp) and, unless
    // overs are allowed, limited: beyond +-1 leaves as +-1, NaN as 0.
    // Bypassed, once the fade has reached 0, the samples are 0 and the
    // sequence moves on as if it had drawn them.
    void Render(float* left, float* right, uint32_t count) noexcept;

    // PER_SAMPLE: the next count samples from per-sample inputs, each of
    // which may be null (the control's default on every sample); the inputs
    // reach the arithmetic as they are, NaN and infinities included.
    void RenderPerSample(const float* gain, const float* range, const float* sparse, float* out,
                         uint32_t count) noexcept;

private:
    // The controls set since the last block, into the seed, level, limit and follow in use.
    void TakeControls() noexcept;
    void Locate(int64_t frame) noexcept;
    void MoveTransport(bool rolling, int64_t frame) noexcept;
    double TargetFactor() const noexcept;
    // Render of a block longer than the generator and the ramp count, in pieces.
    KRAKLE_NOINLINE void RenderInPieces(float* left, float* right, uint32_t count) noexcept;

    Layout m_layout;
    // The noise and its cache of stage outputs; a block of held controls goes
    // through its held entry, without the scan that looks for changing inputs.
    noise::NoiseGenerator m_generator;
    LevelRamp m_ramp;
    float m_controls[CONTROL_COUNT];
    uint32_t m_state = 1;
    uint32_t m_right_state = 1;
    uint32_t m_unique_state = 1;  // for seed 0, drawn at activation
    uint32_t m_seed = 0;          // the seed the sequence started from
    bool m_seed_pending = true;
    bool m_limit = true;
    bool m_ramp_pending = true;  // activated: the next block's factor starts at its target
    bool m_changed = true;       // a control was set since the last BeginBlock
    bool m_following = false;       // follow in effect in this block
    bool m_on_timeline = false;     // the states are the seed's at m_timeline_frame
    int64_t m_timeline_frame = -1;  // the next sample's frame while the transport rolls, else -1
    uint32_t m_level_bits = 0;      // the level whose factor is m_level_factor
    double m_level_factor = 1.0;
    ConstantInput m_constants[3];
};

}  // namespace krakle_daw

#endif
