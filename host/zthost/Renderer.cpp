/*
 * Drives a hosted module through one render, from creation to close, and passes the audio on block
 * by block. Render moves the work to a fresh thread and gets the timing back through a captured
 * local. RenderOnThisThread copies each block from the separate pin buffers into one interleaved
 * buffer, which it lends to the sink before reporting progress.
 */
#include "Renderer.h"

#include <algorithm>
#include <chrono>

#include "ZthostError.h"
#include "host/testhost/FreshThread.h"
#include "host/testhost/HostedModule.h"

namespace zthost {
namespace {

RenderTiming RenderOnThisThread(const testhost::PluginLibrary& library, const RenderRequest& request,
                                const BlockSink& sink, const ProgressSink& progress) {
    testhost::HostedModule::Options options;
    options.index = request.module_index;
    std::unique_ptr<testhost::HostedModule> module = testhost::HostedModule::Create(library, options);
    if (!module)
        throw ZthostError(library.path() + ": makeModule refused module " +
                          std::to_string(request.module_index));
    // Creating the module is not timed; its setup, the sinks and Close are.
    const auto started = std::chrono::steady_clock::now();
    module->DescribePins();
    // Rate and block size are passed on before the module is opened, and the buffers are sized to
    // the same block.
    module->Dispatch(MOD_SET_SAMPLE_RATE, 0, 0, nullptr, static_cast<float>(request.rate));
    module->Dispatch(MOD_SET_BLOCK_SIZE, 0, request.block);
    module->AllocateBuffers(request.block);
    module->Open();

    const size_t channels = request.outputs.size();
    std::vector<float> interleaved(static_cast<size_t>(request.block) * channels);
    const int32_t pins = static_cast<int32_t>(module->pins().size());
    for (int64_t done = 0; done < request.frames;) {
        // The last block may be shorter: 2500 frames in blocks of 1024 run as 1024, 1024 and 452.
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(request.block, request.frames - done));
        for (const PinFeed& feed : request.inputs)
            if (float* buffer = module->Buffer(feed.pin))
                feed.source.Fill(done, count, request.frames, request.rate, buffer);
        // The host stores the current buffer addresses before every block.
        for (int32_t pin = 0; pin < pins; ++pin) module->BindBuffer(pin, module->Buffer(pin));
        module->RunBlock(count);
        // Checked before the buffers are read, so a closed module's output never reaches the sink.
        if (!module->alive()) throw ZthostError("the module closed itself while processing");
        for (size_t c = 0; c < channels; ++c) {
            const float* out = module->Buffer(request.outputs[c]);
            if (!out) throw ZthostError("the module describes fewer pins than before");
            // With two channels, frame 3 of channel 1 goes to index 3 * 2 + 1 = 7.
            for (int32_t i = 0; i < count; ++i) interleaved[static_cast<size_t>(i) * channels + c] = out[i];
        }
        done += count;
        // The buffer is overwritten by the next block, so a sink must copy what it wants to keep.
        sink(interleaved.data(), count);
        // progress may be empty; sink is called untested and must be set.
        if (progress) progress(done);
    }
    module->Close();
    RenderTiming timing;
    timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return timing;
}

}  // namespace

RenderTiming Render(const testhost::PluginLibrary& library, const RenderRequest& request, const BlockSink& sink,
                    const ProgressSink& progress) {
    RenderTiming timing;
    OnFreshThread([&] { timing = RenderOnThisThread(library, request, sink, progress); });
    return timing;
}

}  // namespace zthost
