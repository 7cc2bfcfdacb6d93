// zthost stats: the summary and histogram of any audio file.
#include "Commands.h"
#include "Histogram.h"
#include "JsonOutput.h"
#include "SampleStats.h"
#include "ZthostError.h"

namespace zthost {

int RunStats(const StatsOptions& options, std::ostream& out) {
    const AudioData audio = ReadAudioFile(options.file);
    std::vector<SampleStats> stats(static_cast<size_t>(audio.channels));
    std::vector<Histogram> histograms;
    for (int c = 0; c < audio.channels; ++c) {
        const float* first = audio.samples.data() + c;
        stats[static_cast<size_t>(c)].Add(first, audio.frames, audio.channels);
        histograms.push_back(Histogram::Of(first, audio.frames, options.bins, audio.channels));
    }
    if (options.json) {
        out << AudioFileJson(options.file, audio, stats, histograms).dump(2) << "\n";
        return kExitOk;
    }
    out << options.file << ": " << audio.frames << " frames, " << audio.channels
        << (audio.channels == 1 ? " channel, " : " channels, ") << audio.rate << " Hz, " << audio.format_name
        << ", " << (audio.rate > 0 ? static_cast<double>(audio.frames) / audio.rate : 0.0) << " s\n";
    if (!audio.comment.empty()) out << "comment: " << audio.comment << "\n";
    for (size_t c = 0; c < stats.size(); ++c) {
        const SampleStats& s = stats[c];
        out << "channel " << c + 1 << ": " << s.Summary() << "\n"
            << "  min " << s.min() << "  max " << s.max() << "  NaN " << s.nans() << "  infinite "
            << s.infinities() << "  subnormal " << s.subnormals() << "  beyond +-1 (clips) " << s.clips()
            << "\n"
            << "  histogram (count per bin; bars on a log count scale):\n"
            << histograms[c].Text();
    }
    return kExitOk;
}

}  // namespace zthost
