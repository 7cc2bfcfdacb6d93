// zthost render: a module's output into a WAV file, with a summary and, on
// request, a plot.
#include <filesystem>
#include <memory>
#include <utility>

#include "AtomicOutput.h"
#include "AudioFile.h"
#include "Commands.h"
#include "FileIdentity.h"
#include "ModuleDescription.h"
#include "NumberText.h"
#include "PinSettings.h"
#include "Plot.h"
#include "ProgressBar.h"
#include "Renderer.h"
#include "SampleStats.h"
#include "ZthostError.h"
#include "host/registry/ModuleRegistry.h"

namespace zthost {
namespace {

// A word as a POSIX shell reads it back: as it is when it holds only
// characters no shell treats specially, else in single quotes (a quote
// itself as '\'').
std::string ShellWord(const std::string& text) {
    if (text.empty()) return "''";
    static const char kPlain[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.,/:=+@%";
    if (text.find_first_not_of(kPlain) == std::string::npos) return text;
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A path as a word; one that starts with '-' gets "./" before it, so that it
// is not taken for an option. It names the same file, and the form is its
// own: the repeated render writes the same comment, so the same bytes.
std::string ShellPath(const std::string& path) { return ShellWord(path.rfind('-', 0) == 0 ? "./" + path : path); }

// The command line that makes the same render again.
std::string RepeatCommand(const RenderOptions& options, int64_t frames, const std::vector<PinFeed>& feeds) {
    std::string command = "zthost render " + ShellPath(options.library) + " -o " + ShellPath(options.output) +
                          " --module " + std::to_string(options.module) + " --frames " + std::to_string(frames) +
                          " --rate " + std::to_string(options.rate) + " --block " + std::to_string(options.block);
    for (const PinFeed& feed : feeds) command += " --set " + ShellWord(feed.name + "=" + feed.source.Text());
    command += std::string(" --format ") + SampleFormatName(options.format);
    if (options.allow_nonfinite) command += " --allow-nonfinite";
    return command;
}

// Names an input in the plot's title, for example "Carrier 0.5" for a constant. For a source read
// from a file, Text() is its path, of which only the last part is shown to keep the title short.
std::string SourceLabel(const PinFeed& feed) {
    switch (feed.source.kind()) {
    case PinSource::Kind::Constant: return feed.name + " " + feed.source.Text();
    case PinSource::Kind::Ramp: return feed.name + " ramp " + feed.source.Text();
    default: return feed.name + " from " + std::filesystem::path(feed.source.Text()).filename().string();
    }
}

// The ideal law the registry knows for the module and its constant inputs;
// null for a module it does not know or inputs that give no law.
std::shared_ptr<const registry::IdealLaw> IdealLaw(const ModuleDescription& module,
                                                   const std::vector<PinFeed>& feeds) {
    // Only constants are passed to the registry; an input that changes over time is left out of
    // the list.
    std::vector<std::pair<std::string, double>> constants;
    for (const PinFeed& feed : feeds)
        if (feed.source.IsConstant()) constants.emplace_back(feed.name, feed.source.constant());
    return registry::IdealLawFor(module.identifier, constants);
}

// Refuses a render whose WAV file would pass the format's 4 GiB limit,
// before anything is rendered; the message gives the limit of each format.
void CheckWavSize(int64_t frames, int channels, SampleFormat format, const AudioMetadata& metadata) {
    // Title and comment are stored in the WAV file too, so their bytes, with 64 more, reduce the
    // room for samples.
    const uint64_t metadata_bytes = metadata.title.size() + metadata.comment.size() + 64;
    if (frames <= MaxWavFrames(channels, format, metadata_bytes)) return;
    // Collects the limits of the formats not chosen, so the user can see whether another one would
    // hold the render.
    std::string limits;
    for (SampleFormat other : {SampleFormat::Float, SampleFormat::Pcm24, SampleFormat::Pcm16})
        if (other != format)
            limits += std::string(limits.empty() ? "" : ", ") + SampleFormatName(other) + " " +
                      std::to_string(MaxWavFrames(channels, other, metadata_bytes));
    throw ZthostError("a render of " + std::to_string(frames) + " frames is too long for a WAV file, which holds " +
                      "at most 4 GiB: in " + SampleFormatName(format) + " (" +
                      std::to_string(BytesPerSample(format)) + " bytes a sample, " + std::to_string(channels) +
                      (channels == 1 ? " channel" : " channels") + ") that is at most " +
                      std::to_string(MaxWavFrames(channels, format, metadata_bytes)) + " frames (" + limits +
                      "); render fewer frames, in parts");
}

// A file the render reads or writes, for the check that none is another.
struct NamedFile {
    std::string label;  // e.g. "-o out.wav"
    FileIdentity identity;
};

// Refuses outputs that are the library, an input file or each other, before
// anything is written.
void CheckPathsApart(const RenderOptions& options, const std::vector<PinFeed>& feeds) {
    // Files are compared by identity and not by the text of their paths. The labels repeat the
    // user's own options, so the message shows which two clash.
    std::vector<NamedFile> outputs{{"-o " + options.output, IdentityOf(options.output)}};
    if (!options.plot.empty()) outputs.push_back({"--plot " + options.plot, IdentityOf(options.plot)});
    std::vector<NamedFile> others{{"the module library " + options.library, IdentityOf(options.library)}};
    // Only these two kinds read a file; the text of a constant or a ramp is no path and must not
    // be looked up as one.
    for (const PinFeed& feed : feeds)
        if (feed.source.kind() == PinSource::Kind::Keyframes || feed.source.kind() == PinSource::Kind::Envelope)
            others.push_back({"the file of --set " + feed.name + "=" + feed.source.Text(),
                              IdentityOf(feed.source.Text())});
    for (size_t i = 0; i < outputs.size(); ++i) {
        // Starting at i + 1 checks each pair once and never compares an output with itself.
        for (size_t j = i + 1; j < outputs.size(); ++j)
            if (outputs[i].identity.SameAs(outputs[j].identity))
                throw ZthostError(outputs[i].label + " and " + outputs[j].label +
                                  " are the same file; give each output a file of its own");
        for (const NamedFile& other : others)
            if (outputs[i].identity.SameAs(other.identity))
                throw ZthostError(outputs[i].label + " is " + other.label +
                                  "; zthost does not write over the files it reads");
    }
}

// What reading the --set values noticed: a skipped header, a file that a
// number's text also names.
void SayHowValuesWereRead(const RenderRequest& request, std::ostream& err) {
    for (const PinFeed& feed : request.inputs)
        for (const PinRemark& remark : feed.source.remarks())
            err << "zthost: " << (remark.level == PinRemark::Level::Warning ? "warning" : "note") << ": --set "
                << feed.name << "=" << feed.source.Text() << ": " << remark.text << "\n";
}

// One warning line for each way an envelope does not fit the render.
void WarnAboutEnvelopes(const RenderRequest& request, std::ostream& err) {
    for (const PinFeed& feed : request.inputs) {
        // The three checks below are independent, so one envelope can give up to three lines. None
        // of them stops the render.
        if (feed.source.kind() != PinSource::Kind::Envelope) continue;
        const std::string setting = "zthost: warning: --set " + feed.name + "=" + feed.source.Text() + ": ";
        // An envelope of 44100 samples at 44100 Hz lasts 1 s, but in a render at 48000 Hz it is
        // used up after 44100 / 48000 = 0.919 s.
        if (feed.source.envelope_rate() != request.rate)
            err << setting << "the envelope is at " << feed.source.envelope_rate() << " Hz and the render at "
                << request.rate << " Hz; its samples are used one per frame, not resampled\n";
        if (feed.source.envelope_channels() > 1)
            err << setting << "the envelope has " << feed.source.envelope_channels()
                << " channels; only the first feeds the pin\n";
        // Frames count from 0: an envelope of 1000 frames feeds frames 0 to 999, and its last
        // value holds from frame 1000 on.
        if (feed.source.envelope_frames() < request.frames)
            err << setting << "the envelope has " << feed.source.envelope_frames() << " frames and the render "
                << request.frames << "; its last value holds from frame " << feed.source.envelope_frames()
                << " on\n";
    }
}

}  // namespace

int RunRender(const RenderOptions& options, std::ostream& report_stream, std::ostream& err) {
    // With the WAV file or the plot on stdout, the report goes to stderr.
    std::ostream& out =
        NamesStandardOutput(options.output) || (!options.plot.empty() && NamesStandardOutput(options.plot))
            ? err
            : report_stream;
    const std::unique_ptr<testhost::PluginLibrary> library = LoadPluginLibrary(options.library);
    const ModuleDescription module = DescribeModule(*library, options.module);
    RenderRequest request;
    request.module_index = options.module;
    request.frames = options.FrameCount();
    request.rate = options.rate;
    request.block = options.block;
    request.inputs = ResolvePinSettings(module, options.settings, options.allow_nonfinite);
    std::vector<std::string> output_names;
    for (const testhost::PinInfo& pin : module.pins)
        if (pin.IsAudioOutput()) {
            request.outputs.push_back(pin.index);
            output_names.push_back(pin.name);
        }
    if (request.outputs.empty())
        throw ZthostError(options.library + ": module " + std::to_string(options.module) +
                          " has no float output pin to record; its pins are: " + module.PinList());
    const int channels = static_cast<int>(request.outputs.size());
    AudioMetadata metadata;
    metadata.title = module.name;
    metadata.comment = RepeatCommand(options, request.frames, request.inputs) + "\nmodule: " + module.name +
                       " (" + module.identifier + ")";
    CheckWavSize(request.frames, channels, options.format, metadata);
    CheckPathsApart(options, request.inputs);
    SayHowValuesWereRead(request, err);
    WarnAboutEnvelopes(request, err);

    // Both outputs go to temporary files that are renamed into place only
    // once both are complete.
    const bool plotting = !options.plot.empty();
    for (const std::string& output : {options.output, options.plot})
        if (!output.empty())
            for (const std::string& note : RemoveStaleTemporaries(output)) err << "zthost: note: " << note << "\n";
    std::unique_ptr<AtomicOutput> plot_file;
    if (plotting) plot_file.reset(new AtomicOutput(options.plot, "plot"));
    WavWriter writer(options.output, channels, options.rate, options.format, metadata);

    std::vector<SampleStats> stats(static_cast<size_t>(channels));
    ProgressBar progress(stderr, request.frames, ProgressBar::IsTerminal(stderr));
    const RenderTiming timing = Render(
        *library, request,
        [&](const float* interleaved, int32_t frames) {
            writer.Write(interleaved, frames);
            for (int c = 0; c < channels; ++c) stats[static_cast<size_t>(c)].Add(interleaved + c, frames, channels);
        },
        [&](int64_t done) { progress.Update(done); });
    progress.Finish();
    writer.Finish();

    const double audio_seconds = static_cast<double>(request.frames) / options.rate;
    if (plotting) {
        PlotRequest plot;
        plot.title = module.name + ":";
        for (size_t i = 0; i < request.inputs.size(); ++i)
            plot.title += (i ? ", " : " ") + SourceLabel(request.inputs[i]);
        std::string names;
        for (size_t c = 0; c < output_names.size(); ++c) names += (c ? ", " : "") + output_names[c];
        plot.subtitle = std::to_string(request.frames) + " frames (" + NumberText(audio_seconds, 6) + " s) at " +
                        std::to_string(options.rate) + " Hz, block " + std::to_string(options.block) +
                        (channels == 1 ? ", output " : ", outputs ") + names + ", " +
                        std::filesystem::path(options.library).filename().string();
        plot.rate = options.rate;
        plot.ideal = IdealLaw(module, request.inputs);
        for (int c = 0; c < channels; ++c)
            plot.outputs.push_back({channels == 1 ? std::string() : output_names[static_cast<size_t>(c)] + ": ",
                                    PlotSamples::FromFile(writer.temporary_path(), c,
                                                          plot.ideal ? plot.ideal->Bound() : 0.0)});
        WritePlot(*plot_file, plot);
    }
    writer.Commit();
    if (plotting) plot_file->Commit();

    out << "rendered " << module.name << " (module " << options.module << " of " << options.library
        << "): " << request.frames << " frames at " << options.rate << " Hz in blocks of " << options.block << "\n";
    for (const PinFeed& feed : request.inputs)
        out << "  " << feed.name << " = " << feed.source.Text() << (feed.from_default ? " (default)" : "") << "\n";
    out << "wrote " << options.output << ": " << channels << (channels == 1 ? " channel, " : " channels, ")
        << SampleFormatName(options.format) << "\n";
    for (int c = 0; c < channels; ++c) out << "  " << output_names[static_cast<size_t>(c)] << ": " << stats[static_cast<size_t>(c)].Summary() << "\n";
    out << "  speed: " << NumberText(timing.seconds > 0 ? audio_seconds / timing.seconds : 0.0, 4)
        << "x real time (" << NumberText(timing.seconds, 3) << " s for " << NumberText(audio_seconds, 6) << " s)\n";
    if (options.format != SampleFormat::Float && writer.beyond_full_scale() > 0)
        err << "zthost: warning: " << writer.beyond_full_scale() << " samples lie beyond +-1 and were clipped in "
            << SampleFormatName(options.format) << "; use --format float to keep the module's samples\n";

    for (int c = 0; c < channels; ++c) {
        const SampleStats& channel = stats[static_cast<size_t>(c)];
        if (channel.nans() + channel.infinities() > 0)
            err << "zthost: warning: " << output_names[static_cast<size_t>(c)] << ": "
                << channel.nans() + channel.infinities() << " of " << channel.count()
                << " samples are NaN or infinite\n";
    }
    if (plotting) out << "plot: " << options.plot << "\n";
    return kExitOk;
}

}  // namespace zthost
