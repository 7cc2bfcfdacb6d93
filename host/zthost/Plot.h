// One PNG picture of a render for a sound designer: the first part of the
// waveform, an overview of the whole render, and the histogram of the samples
// on a log count scale, with the ideal law of the module's settings drawn over
// it when there is one, and beside it the largest magnitude the module itself
// gives there, where the registry knows it. Drawn with cairo.
#ifndef ZTHOST_PLOT_H
#define ZTHOST_PLOT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Histogram.h"
#include "host/registry/IdealLaw.h"

namespace zthost {

class AtomicOutput;

// Frames shown in the first panel, columns of the overview, and bins of the
// histogram.
constexpr int kPlotStartFrames = 1200;
constexpr int kPlotOverviewColumns = 1260;
constexpr int kPlotHistogramBins = 201;

// What the picture shows of the samples, in memory bounded whatever the
// length: the first samples, the lowest and highest finite sample of each
// overview column, the histogram and the counts of samples not drawn.
struct PlotSamples {
    struct Column {
        bool any = false;  // a finite sample in the column
        float low = 0.0f;
        float high = 0.0f;
    };
    int64_t frames = 0;
    std::vector<float> start;     // the first kPlotStartFrames samples
    std::vector<Column> overview;  // kPlotOverviewColumns, or none for no samples
    Histogram histogram;
    double magnitude = 0.0;  // the largest finite |sample|; 0 when none
    int64_t nans = 0;
    int64_t infinities = 0;

    // Channel channel of the audio file at path, read twice a run at a time
    // (the histogram's range needs the largest magnitude); the histogram
    // reaches at least ±at_least. ZthostError when the file cannot be read.
    static PlotSamples FromFile(const std::string& path, int channel, double at_least);
};

struct PlotRequest {
    std::string title;     // e.g. "RingMod: Carrier 0.5, Modulator -1"
    std::string subtitle;  // e.g. rate, length, block
    PlotSamples samples;
    int rate = 48000;
    // The law the samples follow in theory; null for none.
    std::shared_ptr<const registry::IdealLaw> ideal;
};

// Writes the PNG into file; ZthostError naming its destination when it
// cannot be written.
void WritePlot(AtomicOutput& file, const PlotRequest& request);

}  // namespace zthost

#endif
