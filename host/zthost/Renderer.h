// Plays the host's part for one render: makes the module, describes its pins,
// passes the sample rate and block size on, opens it, and then block by block
// fills the input buffers from their sources, stores every buffer address in
// the pin members, processes with the sample clock running (delivering the
// module's events at their time stamps) and hands the output on. Everything
// runs on a fresh thread, so the module's per-thread random sequence starts
// afresh for every render.
#ifndef ZTHOST_RENDERER_H
#define ZTHOST_RENDERER_H

#include <cstdint>
#include <functional>
#include <vector>

#include "PinSettings.h"
#include "host/testhost/PluginLibrary.h"

namespace zthost {

struct RenderRequest {
    int32_t module_index = 0;
    int64_t frames = 0;
    int32_t rate = 48000;
    int32_t block = 1024;
    std::vector<PinFeed> inputs;
    std::vector<int32_t> outputs;  // pins recorded, one channel each
};

// Receives each block's output, frames interleaved by channel.
using BlockSink = std::function<void(const float* interleaved, int32_t frames)>;
// Told the frames done so far after every block.
using ProgressSink = std::function<void(int64_t done)>;

struct RenderTiming {
    double seconds = 0.0;  // wall time of the processing, open to close
};

// Runs the render; ZthostError when the module cannot be made. Exceptions of
// the sinks reach the caller after the module is closed.
RenderTiming Render(const testhost::PluginLibrary& library, const RenderRequest& request, const BlockSink& sink,
                    const ProgressSink& progress);

}  // namespace zthost

#endif
