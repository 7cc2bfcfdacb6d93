// zthost stats: the summary and histogram of any audio file, read a run of
// frames at a time so that a file of any length takes bounded memory.
#include <algorithm>
#include <vector>

#include "Commands.h"
#include "Histogram.h"
#include "JsonOutput.h"
#include "NumberText.h"
#include "SampleStats.h"
#include "ZthostError.h"

namespace zthost {
namespace {

// Feeds every run of up to frames frames to add(run, frames_read), from the
// first frame on; the frames read in all.
template <typename Add>
int64_t ReadRuns(AudioReader& reader, int64_t frames, std::vector<double>& run, Add add) {
    const int64_t run_frames = reader.RunFrames();
    int64_t done = 0;
    while (done < frames) {
        const int64_t got = reader.Read(run.data(), std::min(run_frames, frames - done));
        if (got <= 0) break;
        add(run.data(), got);
        done += got;
    }
    return done;
}

}  // namespace

int RunStats(const StatsOptions& options, std::ostream& out, std::ostream& err) {
    AudioReader reader(options.file);
    AudioFileInfo audio = reader.info();
    const int channels = audio.channels;
    // Read as doubles, which hold every sample of every format exactly; a
    // 64-bit or 32-bit PCM file's are also measured at that precision.
    std::vector<double> run(static_cast<size_t>(reader.RunFrames()) * static_cast<size_t>(channels));
    // First the summary, whose peak sets the histogram's range; then the
    // histogram, from the start again.
    std::vector<SampleStats> stats(static_cast<size_t>(channels), SampleStats(audio.double_precision));
    audio.frames = ReadRuns(reader, audio.frames, run, [&](const double* samples, int64_t frames) {
        for (int c = 0; c < channels; ++c) stats[static_cast<size_t>(c)].Add(samples + c, frames, channels);
    });
    std::vector<Histogram> histograms;
    for (const SampleStats& s : stats) histograms.push_back(Histogram::Empty(s.peak(), options.bins));
    reader.Seek(0);
    ReadRuns(reader, audio.frames, run, [&](const double* samples, int64_t frames) {
        for (int64_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c) histograms[static_cast<size_t>(c)].Add(samples[i * channels + c]);
    });
    if (options.json) {
        JsonTexts texts;
        const std::string document = JsonDocument(AudioFileJson(options.file, audio, stats, histograms, texts));
        for (const std::string& note : texts.notes()) err << "zthost: note: " << note << "\n";
        out << document << "\n";
        return kExitOk;
    }
    out << options.file << ": " << audio.frames << " frames, " << channels
        << (channels == 1 ? " channel, " : " channels, ") << audio.rate << " Hz, " << audio.format_name << ", "
        << (audio.rate > 0 ? static_cast<double>(audio.frames) / audio.rate : 0.0) << " s; measured at "
        << audio.PrecisionName() << " float precision\n";
    if (!audio.comment.empty()) out << "comment: " << audio.comment << "\n";
    for (size_t c = 0; c < stats.size(); ++c) {
        const SampleStats& s = stats[c];
        // Sample values with every digit their precision needs, so that
        // neighbours (the largest float and the one below it) read apart.
        out << "channel " << c + 1 << ": " << s.Summary() << "\n"
            << "  min " << s.ValueText(s.min()) << "  max " << s.ValueText(s.max())
            << "  NaN " << s.nans() << "  infinite " << s.infinities() << "  subnormal " << s.subnormals()
            << "  beyond +-1 (clips) " << s.clips() << "\n"
            << "  histogram (count per bin; bars on a log count scale):\n"
            << histograms[c].Text();
    }
    return kExitOk;
}

}  // namespace zthost
