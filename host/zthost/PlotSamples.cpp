/*
 * Reads one channel of an audio file twice and reduces it to what a plot needs. The first pass
 * collects the opening samples, the low and high of each overview column, the counts of NaN and
 * infinite samples and the largest magnitude. That magnitude sets the histogram's range, so the
 * histogram can only be filled in the second pass.
 */
#include <algorithm>
#include <cmath>

#include "AudioFile.h"
#include "Plot.h"
#include "ZthostError.h"

namespace zthost {

PlotSamples PlotSamples::FromFile(const std::string& path, int channel, double at_least) {
    PlotSamples result;
    constexpr int64_t kRun = 65536;
    {
        AudioReader reader(path);
        if (channel < 0 || channel >= reader.channels())
            throw ZthostError(path + ": has no channel " + std::to_string(channel + 1) + " to plot");
        const int64_t n = reader.frames();
        // Column c covers frames begin[c] to end[c] - 1: an equal share of
        // the render, and at least one frame when there are fewer frames
        // than columns.
        std::vector<int64_t> begin, end;
        if (n > 0) {
            result.overview.resize(kPlotOverviewColumns);
            for (int64_t c = 0; c < kPlotOverviewColumns; ++c) {
                begin.push_back(n * c / kPlotOverviewColumns);
                // With 1000 frames, columns 0 and 1 both begin at frame 0 (1000 * 1 / 1260 = 0)
                // and both end at 1: they share the frame, and neither is left empty.
                end.push_back(std::max(begin.back() + 1, n * (c + 1) / kPlotOverviewColumns));
            }
        }
        std::vector<float> run(static_cast<size_t>(kRun) * static_cast<size_t>(reader.channels()));
        size_t first_open = 0;  // the first column whose frames are not all seen
        for (int64_t got; (got = reader.Read(run.data(), kRun)) > 0;) {
            for (int64_t i = 0; i < got; ++i) {
                const float s = run[static_cast<size_t>(i * reader.channels() + channel)];
                const int64_t frame = result.frames++;
                if (frame < kPlotStartFrames) result.start.push_back(s);
                if (std::isnan(s)) ++result.nans;
                if (std::isinf(s)) ++result.infinities;
                // NaN and infinite samples stay in start and in the counts, but would spoil
                // magnitude and the columns.
                if (!std::isfinite(s) || frame >= n) continue;
                result.magnitude = std::max(result.magnitude, std::fabs(static_cast<double>(s)));
                while (first_open < begin.size() && end[first_open] <= frame) ++first_open;
                // One frame can belong to several columns, so the walk goes on until a column
                // begins after it.
                for (size_t c = first_open; c < begin.size() && begin[c] <= frame; ++c) {
                    Column& column = result.overview[c];
                    // The first finite sample sets both ends, else a column wholly above 0 would
                    // reach down to 0.
                    column.low = column.any ? std::min(column.low, s) : s;
                    column.high = column.any ? std::max(column.high, s) : s;
                    column.any = true;
                }
            }
        }
    }
    result.histogram = Histogram::Empty(result.magnitude, kPlotHistogramBins, at_least);
    AudioReader reader(path);
    std::vector<float> run(static_cast<size_t>(kRun) * static_cast<size_t>(reader.channels()));
    for (int64_t got; (got = reader.Read(run.data(), kRun)) > 0;)
        for (int64_t i = 0; i < got; ++i) result.histogram.Add(run[static_cast<size_t>(i * reader.channels() + channel)]);
    return result;
}

}  // namespace zthost
