// zthost render: a module's output into a WAV file, with a summary and, on
// request, a plot.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "AudioFile.h"
#include "Commands.h"
#include "ModuleDescription.h"
#include "NumberText.h"
#include "PinSettings.h"
#include "Plot.h"
#include "ProgressBar.h"
#include "Renderer.h"
#include "SampleStats.h"
#include "TruncatedCauchy.h"
#include "ZthostError.h"

namespace zthost {
namespace {

std::string Quoted(const std::string& text) {
    if (!text.empty() && text.find_first_of(" \t'\"$\\") == std::string::npos) return text;
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The command line that makes the same render again.
std::string RepeatCommand(const RenderOptions& options, int64_t frames, const std::vector<PinFeed>& feeds) {
    std::string command = "zthost render " + Quoted(options.library) + " -o " + Quoted(options.output) +
                          " --module " + std::to_string(options.module) + " --frames " + std::to_string(frames) +
                          " --rate " + std::to_string(options.rate) + " --block " + std::to_string(options.block);
    for (const PinFeed& feed : feeds) command += " --set " + Quoted(feed.name + "=" + feed.source.Text());
    command += std::string(" --format ") + SampleFormatName(options.format);
    return command;
}

std::string SourceLabel(const PinFeed& feed) {
    switch (feed.source.kind()) {
    case PinSource::Kind::Constant: return feed.name + " " + feed.source.Text();
    case PinSource::Kind::Ramp: return feed.name + " ramp " + feed.source.Text();
    default: return feed.name + " from " + std::filesystem::path(feed.source.Text()).filename().string();
    }
}

// The ideal law when the module has constant Gain, Range and Sparse inputs.
std::optional<TruncatedCauchy> IdealLaw(const std::vector<PinFeed>& feeds) {
    std::optional<double> gain, range, sparse;
    for (const PinFeed& feed : feeds) {
        if (!feed.source.IsConstant()) continue;
        // The pins' values are floats: the law of the values the module reads.
        const double value = static_cast<float>(feed.source.constant());
        if (feed.name == "Gain") gain = value;
        if (feed.name == "Range") range = value;
        if (feed.name == "Sparse") sparse = value;
    }
    if (!gain || !range || !sparse) return std::nullopt;
    return TruncatedCauchy::ForNoiseSettings(*gain, *range, *sparse);
}

// Fails now, before the render, when path cannot be written; leaves an
// existing file as it was.
void CheckWritable(const std::string& path) {
    std::error_code error;
    const bool existed = std::filesystem::exists(path, error);
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) throw ZthostError(path + ": cannot write the plot file");
    std::fclose(file);
    if (!existed) std::remove(path.c_str());
}

}  // namespace

int RunRender(const RenderOptions& options, std::ostream& out, std::ostream& err) {
    const std::unique_ptr<PluginLibrary> library = LoadPluginLibrary(options.library);
    const ModuleDescription module = DescribeModule(*library, options.module);
    RenderRequest request;
    request.module_index = options.module;
    request.frames = options.FrameCount();
    request.rate = options.rate;
    request.block = options.block;
    request.inputs = ResolvePinSettings(module, options.settings);
    std::vector<std::string> output_names;
    for (const PinInfo& pin : module.pins)
        if (IsFloatOutput(pin)) {
            request.outputs.push_back(pin.index);
            output_names.push_back(pin.name);
        }
    if (request.outputs.empty())
        throw ZthostError(options.library + ": module " + std::to_string(options.module) +
                          " has no float output pin to record; its pins are: " + module.PinList());
    if (!options.plot.empty()) CheckWritable(options.plot);

    const int channels = static_cast<int>(request.outputs.size());
    AudioMetadata metadata;
    metadata.title = module.name;
    metadata.comment = RepeatCommand(options, request.frames, request.inputs) + "\nmodule: " + module.name +
                       " (" + module.identifier + ")";
    WavWriter writer(options.output, channels, options.rate, options.format, metadata);

    std::vector<SampleStats> stats(static_cast<size_t>(channels));
    std::vector<float> first_channel;
    const bool plotting = !options.plot.empty();
    if (plotting) first_channel.reserve(static_cast<size_t>(request.frames));
    ProgressBar progress(stderr, request.frames, ProgressBar::IsTerminal(stderr));
    const RenderTiming timing = Render(
        *library, request,
        [&](const float* interleaved, int32_t frames) {
            writer.Write(interleaved, frames);
            for (int c = 0; c < channels; ++c) stats[static_cast<size_t>(c)].Add(interleaved + c, frames, channels);
            if (plotting)
                for (int32_t i = 0; i < frames; ++i) first_channel.push_back(interleaved[i * channels]);
        },
        [&](int64_t done) { progress.Update(done); });
    progress.Finish();
    writer.Close();

    out << "rendered " << module.name << " (module " << options.module << " of " << options.library
        << "): " << request.frames << " frames at " << options.rate << " Hz in blocks of " << options.block << "\n";
    for (const PinFeed& feed : request.inputs)
        out << "  " << feed.name << " = " << feed.source.Text() << (feed.from_default ? " (default)" : "") << "\n";
    out << "wrote " << options.output << ": " << channels << (channels == 1 ? " channel, " : " channels, ")
        << SampleFormatName(options.format) << "\n";
    for (int c = 0; c < channels; ++c) out << "  " << output_names[static_cast<size_t>(c)] << ": " << stats[static_cast<size_t>(c)].Summary() << "\n";
    const double audio_seconds = static_cast<double>(request.frames) / options.rate;
    out << "  speed: " << NumberText(timing.seconds > 0 ? audio_seconds / timing.seconds : 0.0, 4)
        << "x real time (" << NumberText(timing.seconds, 3) << " s for " << NumberText(audio_seconds, 6) << " s)\n";
    if (options.format != SampleFormat::Float && writer.beyond_full_scale() > 0)
        err << "zthost: warning: " << writer.beyond_full_scale() << " samples lie beyond +-1 and were clipped in "
            << SampleFormatName(options.format) << "; use --format float to keep the module's samples\n";

    if (plotting) {
        PlotRequest plot;
        plot.title = module.name + ":";
        for (size_t i = 0; i < request.inputs.size(); ++i)
            plot.title += (i ? ", " : " ") + SourceLabel(request.inputs[i]);
        plot.subtitle = std::to_string(request.frames) + " frames (" + NumberText(audio_seconds, 6) + " s) at " +
                        std::to_string(options.rate) + " Hz, block " + std::to_string(options.block) + ", output " +
                        output_names[0] + ", " + std::filesystem::path(options.library).filename().string();
        plot.samples = std::move(first_channel);
        plot.rate = options.rate;
        plot.ideal = IdealLaw(request.inputs);
        WritePlot(options.plot, plot);
        out << "plot: " << options.plot << "\n";
    }
    return kExitOk;
}

}  // namespace zthost
