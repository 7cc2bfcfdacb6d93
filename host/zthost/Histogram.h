// Counts of samples in equal bins over a range symmetric about zero, wide
// enough for the largest finite magnitude. NaN and infinite samples are left
// out (SampleStats counts them).
#ifndef ZTHOST_HISTOGRAM_H
#define ZTHOST_HISTOGRAM_H

#include <cstdint>
#include <string>
#include <vector>

namespace zthost {

struct Histogram {
    double low = -1.0;
    double high = 1.0;
    std::vector<int64_t> counts;

    // bins equal bins over [-m, m], m the largest finite |sample| (1 when
    // every sample is 0); samples at +m go in the last bin.
    // at_least widens the range to [-at_least, at_least].
    static Histogram Of(const float* samples, int64_t count, int bins, int stride = 1, double at_least = 0.0);
    // The same bins, empty, for samples whose largest finite magnitude is
    // largest; Add then counts them one by one.
    static Histogram Empty(double largest, int bins, double at_least = 0.0);
    void Add(double sample);

    double BinWidth() const { return (high - low) / static_cast<double>(counts.size()); }
    double BinLow(size_t bin) const { return low + BinWidth() * static_cast<double>(bin); }
    double BinHigh(size_t bin) const { return low + BinWidth() * static_cast<double>(bin + 1); }
    int64_t total() const;
    int64_t largest() const;

    // One line per bin: its range, its count and a bar on a log count scale.
    std::string Text(int bar_width = 40) const;
};

}  // namespace zthost

#endif
