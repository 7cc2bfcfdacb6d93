// One PNG picture of a render for a sound designer: the first part of the
// waveform, an overview of the whole render, and the histogram of the samples
// on a log count scale, with the ideal truncated Cauchy law of the settings
// drawn over it when there is one. Drawn with cairo.
#ifndef KRAKLE_ZTHOST_PLOT_H
#define KRAKLE_ZTHOST_PLOT_H

#include <optional>
#include <string>
#include <vector>

#include "TruncatedCauchy.h"

namespace zthost {

struct PlotRequest {
    std::string title;     // e.g. "Krakle: Gain 10, Range 10, Sparse 0.4"
    std::string subtitle;  // e.g. rate, length, block
    std::vector<float> samples;
    int rate = 48000;
    std::optional<TruncatedCauchy> ideal;
};

// Frames shown in the first panel, and bins of the histogram.
constexpr int kPlotStartFrames = 1200;
constexpr int kPlotHistogramBins = 201;

// Writes the PNG; ZthostError naming path when it cannot be written.
void WritePlot(const std::string& path, const PlotRequest& request);

}  // namespace zthost

#endif
