/*
 * Counts finite samples into equal bins over a range centred on zero and draws the counts as text
 * bars. The range has to be fixed before counting starts, so Of makes one pass for the largest
 * magnitude, lets Empty size the bins and then passes the samples to Add. A caller that already
 * knows the magnitude can begin with Empty and call Add itself.
 */
#include "Histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zthost {

// count is the number of samples taken, not the length of the buffer: stride 2 and count 3 use the
// samples at 0, 2 and 4.
Histogram Histogram::Of(const float* samples, int64_t count, int bins, int stride, double at_least) {
    double magnitude = 0.0;
    for (int64_t i = 0; i < count; ++i) {
        const double x = samples[i * stride];
        if (std::isfinite(x)) magnitude = std::max(magnitude, std::fabs(x));
    }
    Histogram histogram = Empty(magnitude, bins, at_least);
    for (int64_t i = 0; i < count; ++i) histogram.Add(samples[i * stride]);
    return histogram;
}

Histogram Histogram::Empty(double largest, int bins, double at_least) {
    Histogram histogram;
    bins = std::max(bins, 1);
    double magnitude = largest;
    if (std::isfinite(at_least)) magnitude = std::max(magnitude, at_least);
    // All-zero input would give a range of no width, and Add would divide by zero.
    if (magnitude == 0.0) magnitude = 1.0;
    histogram.low = -magnitude;
    histogram.high = magnitude;
    histogram.counts.assign(static_cast<size_t>(bins), 0);
    return histogram;
}

// counts must not be empty, which Empty ensures. With 4 bins over [-1, 1], 0 has position 2 and
// goes in bin 2, while 1 has position 4 and is clamped to bin 3.
void Histogram::Add(double sample) {
    const double x = sample;
    if (!std::isfinite(x)) return;
    const int bins = static_cast<int>(counts.size());
    const double magnitude = high;
    // Near a double's largest value the range itself does not fit a double.
    const double position = std::isfinite(2.0 * magnitude) ? (x + magnitude) * (bins / (2.0 * magnitude))
                                                           : (x / magnitude + 1.0) * (bins / 2.0);
    // Clamped before the conversion, so that no sample can overflow it.
    const int bin = position < 0.0 ? 0 : position >= bins ? bins - 1 : static_cast<int>(position);
    ++counts[static_cast<size_t>(bin)];
}

int64_t Histogram::total() const {
    int64_t sum = 0;
    for (int64_t c : counts) sum += c;
    return sum;
}

int64_t Histogram::largest() const {
    return counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
}

std::string Histogram::Text(int bar_width) const {
    std::string text;
    // Raising the largest count to 1 keeps top above zero when nothing was counted. With a largest
    // count of 99 and a width of 40, top is 2 and a count of 9 draws 20 marks.
    const double top = std::log10(static_cast<double>(std::max<int64_t>(largest(), 1)) + 1.0);
    for (size_t bin = 0; bin < counts.size(); ++bin) {
        const int64_t count = counts[bin];
        const int length =
            count == 0 ? 0 : std::max(1, static_cast<int>(std::lround(bar_width * std::log10(count + 1.0) / top)));
        char line[96];
        std::snprintf(line, sizeof line, "  [%+11.5g, %+11.5g%c %10lld |", BinLow(bin), BinHigh(bin),
                      bin + 1 == counts.size() ? ']' : ')', static_cast<long long>(count));
        text += line;
        text.append(static_cast<size_t>(length), '#');
        text += '\n';
    }
    return text;
}

}  // namespace zthost
