// One PNG picture of a render for a sound designer, for each output of the
// module in turn: the first part of its waveform, an overview of the whole
// render, and the histogram of its samples on a log count scale, with the ideal law of the module's settings drawn over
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

// One output's panels.
struct PlotOutput {
    std::string label;  // before each panel's title, e.g. "OutL: "; "" for a module's only output
    PlotSamples samples;
};

struct PlotRequest {
    std::string title;     // e.g. "RingMod: Carrier 0.5, Modulator -1"
    std::string subtitle;  // e.g. rate, length, block
    std::vector<PlotOutput> outputs;  // in pin order, one band each
    int rate = 48000;
    // The law the samples follow in theory; null for none.
    std::shared_ptr<const registry::IdealLaw> ideal;
};

// Writes the PNG into file (1400 pixels wide; 1160 high for one output,
// 100 + 744 n for n outputs, whose panels are lower); ZthostError naming its destination when it
// cannot be written, or when there are too many outputs for one picture.
void WritePlot(AtomicOutput& file, const PlotRequest& request);

}  // namespace zthost

#endif
