// zthost diff: the null test of two renders, read a run of frames at a time.
#include <algorithm>
#include <cmath>
#include <vector>

#include "AudioDiff.h"
#include "Commands.h"
#include "NumberText.h"
#include "ZthostError.h"

namespace zthost {

namespace {

// Every frame both files have, a run at a time, as Sample.
template <typename Sample>
void Compare(AudioReader& a, AudioReader& b, AudioComparison& comparison) {
    // About a million samples of each file at a time, whatever the channel count.
    const int64_t kRun = std::max<int64_t>(1, (int64_t(1) << 20) / std::max(1, std::max(a.channels(), b.channels())));
    std::vector<Sample> run_a(static_cast<size_t>(kRun * a.channels())), run_b(static_cast<size_t>(kRun * b.channels()));
    for (int64_t left = std::min(a.frames(), b.frames()); left > 0;) {
        const int64_t want = std::min(kRun, left);
        const int64_t got = std::min(a.Read(run_a.data(), want), b.Read(run_b.data(), want));
        if (got <= 0) break;
        comparison.Add(run_a.data(), run_b.data(), got);
        left -= got;
        if (got < want) break;
    }
}

}  // namespace

int RunDiff(const DiffOptions& options, std::ostream& out) {
    AudioReader a(options.a);
    AudioReader b(options.b);
    AudioComparison comparison({a.rate(), a.channels(), a.frames()}, {b.rate(), b.channels(), b.frames()});
    // In the precision of the finer file: a float file's samples are
    // compared as the floats they are (every bit of a NaN included).
    const bool as_doubles = a.info().double_precision || b.info().double_precision;
    if (as_doubles) Compare<double>(a, b, comparison);
    else Compare<float>(a, b, comparison);
    const AudioDiff diff = comparison.Result();
    if (!diff.shape_difference.empty()) out << "shape: " << diff.shape_difference << "\n";
    out << "precision: " << (as_doubles ? "64-bit" : "32-bit") << " float, the bits of each sample compared\n";
    out << "frames compared: " << diff.frames_compared;
    if (a.channels() != b.channels())
        out << " (the first " << diff.channels_compared << (diff.channels_compared == 1 ? " channel)" : " channels)");
    out << "\n"
        << "samples differing: " << diff.samples_differing << "\n";
    if (diff.first_differing_frame >= 0) {
        const int64_t frame = diff.first_differing_frame;
        out << "first differing frame: " << frame;
        if (a.rate() > 0) out << " (" << NumberText(static_cast<double>(frame) / a.rate()) << " s)";
        out << "\n";
    }
    const double db = diff.rms_difference_db();
    out << "RMS of the difference: " << NumberText(diff.rms_difference) << " ("
        << (std::isinf(db) ? std::string(db < 0 ? "-inf" : "inf") : NumberText(db, 4)) << " dB)\n";
    const bool within = diff.Within(options.tolerance_db);
    if (diff.bit_identical()) out << "result: bit-identical\n";
    else if (!diff.shape_difference.empty())
        out << "result: different: " << diff.shape_difference
            << " (files of different shapes never pass, whatever the tolerance)\n";
    else if (options.tolerance_db)
        out << "result: " << (within ? "within" : "beyond") << " the tolerance of "
            << NumberText(*options.tolerance_db) << " dB\n";
    else out << "result: different (no tolerance given: bit-identical required)\n";
    return within ? kExitOk : kExitDiffers;
}

}  // namespace zthost
