// One host block of a Krakle DPF plug-in, in one place for both ways a
// block comes: through DPF's wrapper (KraklePlugin::run) and straight from
// the CLAP entry or the VST3 front, which take a call with nothing for DPF
// to do past DPF's per-call work (ClapEntry.cpp, Vst3Entry.cpp). Either way
// the DAW core sees the same calls.
#ifndef KRAKLE_DPF_DAWBLOCK_H
#define KRAKLE_DPF_DAWBLOCK_H

#include <cstdint>

#include "formats/daw/DawNoise.h"

namespace krakle_dpf {

// The block: the core's block start, the transport (rolling at frame, or
// stopped), then frames samples into left (and right for Krakle Stereo;
// either may be null).
inline void RunDawBlock(krakle_daw::DawNoise& noise, bool playing, uint64_t frame, float* left, float* right,
                        uint32_t frames) noexcept {
    noise.BeginBlock();
    noise.Transport(playing, static_cast<int64_t>(frame));
    noise.Render(left, right, frames);
}

// The DAW core of the plug-in that DPF's factory made last in this process,
// null before the first; the CLAP entry and the VST3 front take it right
// after they have DPF make a plug-in (CLAP's create_plugin, VST3's
// initialize: both on the main thread only). Set by createPlugin.
krakle_daw::DawNoise* LastMadeNoise() noexcept;
void ForgetLastMadeNoise() noexcept;

}  // namespace krakle_dpf

#endif
