// zthost diff: the null test of two renders.
#include <cmath>

#include "AudioDiff.h"
#include "Commands.h"
#include "NumberText.h"
#include "ZthostError.h"

namespace zthost {

int RunDiff(const DiffOptions& options, std::ostream& out) {
    const AudioData a = ReadAudioFile(options.a);
    const AudioData b = ReadAudioFile(options.b);
    const AudioDiff diff = CompareAudio(a, b);
    if (!diff.shape_difference.empty()) out << "shape: " << diff.shape_difference << "\n";
    out << "frames compared: " << diff.frames_compared << "\n"
        << "samples differing: " << diff.samples_differing << "\n";
    if (diff.first_differing_frame >= 0) {
        const int64_t frame = diff.first_differing_frame;
        out << "first differing frame: " << frame;
        if (a.rate > 0) out << " (" << NumberText(static_cast<double>(frame) / a.rate) << " s)";
        out << "\n";
    }
    const double db = diff.rms_difference_db();
    out << "RMS of the difference: " << NumberText(diff.rms_difference) << " ("
        << (std::isinf(db) ? std::string(db < 0 ? "-inf" : "inf") : NumberText(db, 4)) << " dB)\n";
    const bool within = diff.Within(options.tolerance_db);
    if (diff.bit_identical()) out << "result: bit-identical\n";
    else if (options.tolerance_db)
        out << "result: " << (within ? "within" : "beyond") << " the tolerance of "
            << NumberText(*options.tolerance_db) << " dB\n";
    else out << "result: different (no tolerance given: bit-identical required)\n";
    return within ? kExitOk : kExitDiffers;
}

}  // namespace zthost
