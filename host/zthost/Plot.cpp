/*
 * Draws a render's plot with cairo and streams it as a PNG into the caller's output. WritePlot
 * sizes the picture, then stacks three panels per output: the opening waveform, a low-high
 * overview and a histogram. It hands each panel function a Panel holding only its place; the
 * function sets the data range on its own copy, draws the axes, then maps values to pixels through
 * that range. They share one cairo context, so a colour, line width or dash pattern left set
 * carries over into whatever is drawn next. Drawing errors collect in that context and are checked
 * once, before the first byte is written.
 */
#include "Plot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "AtomicOutput.h"
#include "Histogram.h"
#include "ZthostError.h"

namespace zthost {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kWidth = 1400;
// cairo's image surfaces are at most 32767 pixels high.
constexpr double kMostPlotHeight = 32000;
const char* const kFont = "DejaVu Sans";

// A panel's place on the picture and the data range it shows.
struct Panel {
    // Top left corner and size, in pixels.
    double x, y, w, h;
    // Data shown at the left, right, bottom and top edges. x0 and x1 must differ, as must y0 and
    // y1, since X and Y divide by the difference; with log_y both y0 and y1 must be above 0.
    double x0, x1, y0, y1;
    bool log_y = false;

    // Not clamped: a value outside x0..x1 lands outside the panel, so callers that may pass one
    // set a clip first.
    double X(double v) const { return x + (v - x0) / (x1 - x0) * w; }
    double Y(double v) const {
        const double t = log_y ? (std::log10(v) - std::log10(y0)) / (std::log10(y1) - std::log10(y0))
                               : (v - y0) / (y1 - y0);
        // cairo's y grows downwards, so the fraction is taken off the bottom edge. The clamp holds
        // values beyond the range at the nearest edge, and a log scale's minus infinity for a
        // count of 0 at the bottom.
        return y + h - std::min(1.0, std::max(0.0, t)) * h;
    }
};

struct Colour {
    double r, g, b;
};
const Colour kInk{0.12, 0.12, 0.14};
const Colour kGrid{0.88, 0.88, 0.9};
const Colour kWave{0.13, 0.36, 0.62};
const Colour kBars{0.42, 0.58, 0.78};
// Also used for the notices about samples that cannot be drawn.
const Colour kIdeal{0.82, 0.18, 0.12};
const Colour kPeak{0.45, 0.16, 0.55};

void SetColour(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// Places text by its drawn extent: align_x 0, 0.5 or 1 makes x its left end, middle or right end;
// align_y 0 puts the baseline on y, 1 moves it down by the text's height. Vertical text reads
// upwards, and both alignments then apply along the turned axes.
void Text(cairo_t* cr, const std::string& text, double x, double y, double size, double align_x,
          double align_y, bool bold = false, bool vertical = false) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    // The extents depend on the font and size in force, so both are set before measuring.
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    if (vertical) cairo_rotate(cr, -kPi / 2);
    cairo_move_to(cr, -extents.width * align_x - extents.x_bearing, extents.height * align_y);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

std::string Label(double value) {
    char text[32];
    // Ticks adds its step repeatedly, which can leave a tiny remainder where 0 is meant; without
    // the cut-off the label would read like 1e-17.
    std::snprintf(text, sizeof text, "%g", std::fabs(value) < 1e-12 ? 0.0 : value);
    return text;
}

// Round tick positions: steps of 1, 2 or 5 times a power of ten.
std::vector<double> Ticks(double low, double high, int wanted) {
    std::vector<double> ticks;
    const double raw = (high - low) / wanted;
    // Written as a negation so that NaN is caught along with an empty or reversed range; the
    // caller then gets no ticks.
    if (!(raw > 0) || !std::isfinite(raw)) return ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    // For -1.05 to 1.05 with 5 wanted, raw is 0.42 and power 0.1; 0.1 and 0.2 are too small, so
    // the step is 0.5 and the ticks are -1, -0.5, 0, 0.5 and 1.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) { step = m * power; break; }
    // The sliver added to high keeps a last tick that rounding has pushed just past the end.
    for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step) ticks.push_back(t);
    return ticks;
}

// Runs before a panel's data is drawn, so that the grid lies beneath it. The panel's range and
// log_y must be set by then, as tick positions come from them.
void DrawAxes(cairo_t* cr, const Panel& p, const std::string& title, const std::string& x_label,
              const std::string& y_label) {
    cairo_set_line_width(cr, 1.0);
    // Grid and ticks.
    for (double t : Ticks(p.x0, p.x1, 8)) {
        SetColour(cr, kGrid);
        // Half a pixel off the whole number, a line one pixel wide fills a single pixel column
        // instead of blurring over two.
        cairo_move_to(cr, std::round(p.X(t)) + 0.5, p.y);
        cairo_line_to(cr, std::round(p.X(t)) + 0.5, p.y + p.h);
        cairo_stroke(cr);
        SetColour(cr, kInk);
        Text(cr, Label(t), p.X(t), p.y + p.h + 6, 12, 0.5, 1.0);
    }
    std::vector<double> y_ticks;
    if (p.log_y) {
        // A log axis gets one tick per power of ten, starting at 1 even though y0 may be lower.
        for (double t = 1; t <= p.y1 * 1.0001; t *= 10) y_ticks.push_back(t);
    } else {
        y_ticks = Ticks(p.y0, p.y1, 5);
    }
    for (double t : y_ticks) {
        SetColour(cr, kGrid);
        cairo_move_to(cr, p.x, std::round(p.Y(t)) + 0.5);
        cairo_line_to(cr, p.x + p.w, std::round(p.Y(t)) + 0.5);
        cairo_stroke(cr);
        SetColour(cr, kInk);
        std::string label = Label(t);
        if (p.log_y && t >= 1e4) {
            char text[16];
            // Rounded rather than cut, since log10 may come out a shade under the whole exponent.
            std::snprintf(text, sizeof text, "1e%d", static_cast<int>(std::lround(std::log10(t))));
            label = text;
        }
        Text(cr, label, p.x - 8, p.Y(t), 12, 1.0, 0.5);
    }
    SetColour(cr, kInk);
    cairo_rectangle(cr, p.x + 0.5, p.y + 0.5, p.w, p.h);
    cairo_stroke(cr);
    Text(cr, title, p.x, p.y - 10, 15, 0.0, 0.0, true);
    Text(cr, x_label, p.x + p.w / 2, p.y + p.h + 26, 13, 0.5, 1.0);
    Text(cr, y_label, p.x - 62, p.y + p.h / 2, 13, 0.5, 0.5, false, true);
}

// The largest finite magnitude of the samples, with a margin.
double Magnitude(const std::vector<float>& samples) {
    double m = 0.0;
    for (float s : samples)
        if (std::isfinite(s)) m = std::max(m, std::fabs(static_cast<double>(s)));
    // Silence, or no finite sample, gives 1.0, so that the range -m..m never has zero height. A
    // peak of 0.8 gives 0.84.
    return m > 0.0 ? m * 1.05 : 1.0;
}

// Said in a panel whose samples are all NaN or infinite, in place of a line.
void NoFiniteSamples(cairo_t* cr, const Panel& p, int64_t nans, int64_t infinities) {
    char text[128];
    std::snprintf(text, sizeof text, "no finite samples to draw (%lld NaN, %lld infinite)",
                  static_cast<long long>(nans), static_cast<long long>(infinities));
    SetColour(cr, kIdeal);
    Text(cr, text, p.x + p.w / 2, p.y + p.h / 2, 16, 0.5, 0.5, true);
}

// A line through the points that have a value, broken where one has none,
// and a dot at each of them, so that a point with no neighbour still shows.
// POINT(i) gives the i-th of COUNT points in pixels, or nothing.
template <class Point>
void DrawBrokenLine(cairo_t* cr, const Panel& p, size_t count, double line_width, double dot_radius, Point point) {
    // The clip keeps lines and dots inside the panel; the restore at the end lifts it and brings
    // back the line width.
    cairo_save(cr);
    cairo_rectangle(cr, p.x, p.y, p.w, p.h);
    cairo_clip(cr);
    cairo_set_line_width(cr, line_width);
    // False makes the next point start a new stretch. For points A, none, C, D the line runs from
    // C to D only, and A shows by its dot alone.
    bool drawing = false;
    for (size_t i = 0; i < count; ++i) {
        const std::optional<std::pair<double, double>> at = point(i);
        if (!at) {
            drawing = false;
            continue;
        }
        if (drawing) cairo_line_to(cr, at->first, at->second); else cairo_move_to(cr, at->first, at->second);
        drawing = true;
    }
    cairo_stroke(cr);
    for (size_t i = 0; i < count; ++i) {
        // POINT is asked a second time for the same index, so it must give the same answer on both
        // passes.
        const std::optional<std::pair<double, double>> at = point(i);
        if (!at) continue;
        // cairo_arc joins itself by a line to a current point if there is one. The stroke above
        // and the fill after each dot empty the path, which keeps the dots separate.
        cairo_arc(cr, at->first, at->second, dot_radius, 0, 2 * kPi);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// On a scale of its own, so that quiet stretches still show their shape.
// NaN and infinite samples break the line.
void DrawStart(cairo_t* cr, Panel p, const PlotRequest& request, const PlotOutput& output) {
    const std::vector<float>& samples = output.samples.start;
    const size_t n = samples.size();
    const double magnitude = Magnitude(samples);
    p.x0 = 0.0;
    // The span is that of kPlotStartFrames, not of the samples present, so a shorter render fills
    // only the left part. It is at least 1 ms wide.
    p.x1 = std::max<double>(1.0, static_cast<double>(kPlotStartFrames) * 1000.0 / request.rate);
    p.y0 = -magnitude;
    p.y1 = magnitude;
    char title[128];
    std::snprintf(title, sizeof title, "Waveform: the first %zu samples (%.3g ms), on their own scale", n,
                  static_cast<double>(n) * 1000.0 / request.rate);
    DrawAxes(cr, p, output.label + title, "time (ms)", "sample value");
    // Counted over these first samples alone; the totals in output.samples are for the whole
    // render.
    int64_t nans = 0, infinities = 0;
    for (float s : samples) {
        if (std::isnan(s)) ++nans;
        if (std::isinf(s)) ++infinities;
    }
    if (n > 0 && nans + infinities == static_cast<int64_t>(n)) {
        NoFiniteSamples(cr, p, nans, infinities);
        return;
    }
    SetColour(cr, kWave);
    DrawBrokenLine(cr, p, n, 1.1, 1.3, [&](size_t i) -> std::optional<std::pair<double, double>> {
        const float s = samples[i];
        if (!std::isfinite(s)) return std::nullopt;
        return std::make_pair(p.X(static_cast<double>(i) * 1000.0 / request.rate), p.Y(s));
    });
}

void DrawOverview(cairo_t* cr, Panel p, const PlotRequest& request, const PlotOutput& output) {
    const PlotSamples& samples = output.samples;
    const double magnitude = samples.magnitude > 0.0 ? samples.magnitude * 1.05 : 1.0;
    p.x0 = 0.0;
    // The lower limit keeps the range from being empty when the render has no frames.
    p.x1 = std::max(static_cast<double>(samples.frames) / request.rate, 1e-3);
    p.y0 = -magnitude;
    p.y1 = magnitude;
    DrawAxes(cr, p, output.label + "Overview: the whole render (lowest and highest sample per pixel column)",
             "time (s)", "sample value");
    const int64_t not_drawn = samples.nans + samples.infinities;
    if (samples.frames > 0 && not_drawn == samples.frames) {
        NoFiniteSamples(cr, p, samples.nans, samples.infinities);
        return;
    }
    // Some samples are missing but others can be drawn, so the notice goes in the corner and the
    // columns follow.
    if (not_drawn > 0) {
        char text[128];
        std::snprintf(text, sizeof text, "not drawn: %lld NaN and %lld infinite samples",
                      static_cast<long long>(samples.nans), static_cast<long long>(samples.infinities));
        SetColour(cr, kIdeal);
        Text(cr, text, p.x + p.w - 8, p.y + 8, 13, 1.0, 1.0, true);
    }
    SetColour(cr, kWave);
    cairo_set_line_width(cr, 1.0);
    // Column c goes to pixel column c of the panel without passing through X, so columns beyond
    // the panel's width are left out.
    const size_t columns = std::min(samples.overview.size(), static_cast<size_t>(p.w));
    for (size_t c = 0; c < columns; ++c) {
        const PlotSamples::Column& column = samples.overview[c];
        if (!column.any) continue;
        const double x = p.x + static_cast<double>(c) + 0.5;
        // Half a pixel more at both ends: a column whose low and high are equal would otherwise be
        // a line of no length and vanish.
        cairo_move_to(cr, x, p.Y(column.high) - 0.5);
        cairo_line_to(cr, x, p.Y(column.low) + 0.5);
    }
    cairo_stroke(cr);
}

void DrawHistogram(cairo_t* cr, Panel p, const PlotRequest& request, const PlotOutput& output) {
    const Histogram& histogram = output.samples.histogram;
    const double total = static_cast<double>(histogram.total());
    p.x0 = histogram.low;
    p.x1 = histogram.high;
    p.log_y = true;
    // A log scale cannot start at 0, and starting at 1 would give a bin with one sample a bar of
    // no height.
    p.y0 = 0.5;
    // Rounded up to a whole power of ten with headroom: a largest count of 600 gives 900 and so
    // 1000, while 700 gives 1050 and so 10000. The top is never below 10.
    p.y1 = std::pow(10.0, std::ceil(std::log10(std::max<double>(10.0, histogram.largest() * 1.5))));
    char title[128];
    std::snprintf(title, sizeof title, "Histogram of the samples (%d bins, log count scale)", kPlotHistogramBins);
    DrawAxes(cr, p, output.label + title, "sample value", "samples per bin");
    SetColour(cr, kBars);
    for (size_t bin = 0; bin < histogram.counts.size(); ++bin) {
        if (histogram.counts[bin] == 0) continue;
        const double x0 = p.X(histogram.BinLow(bin)), x1 = p.X(histogram.BinHigh(bin));
        const double top = p.Y(static_cast<double>(histogram.counts[bin]));
        // Half a pixel is left between neighbouring bars, but narrow bins still get a bar one
        // pixel wide.
        cairo_rectangle(cr, x0, top, std::max(1.0, x1 - x0 - 0.5), p.y + p.h - top);
    }
    cairo_fill(cr);

    double legend_y = p.y + 22;
    const double legend_x = p.x + p.w - 300;
    SetColour(cr, kBars);
    cairo_rectangle(cr, legend_x, legend_y - 7, 26, 12);
    cairo_fill(cr);
    SetColour(cr, kInk);
    Text(cr, "samples of the render", legend_x + 34, legend_y, 13, 0.0, 0.5);
    if (output.samples.frames > 0 && histogram.total() == 0)
        NoFiniteSamples(cr, p, output.samples.nans, output.samples.infinities);
    if (!request.ideal) return;

    // The ideal law's expected count in each bin, through the bin centres.
    SetColour(cr, kIdeal);
    DrawBrokenLine(cr, p, histogram.counts.size(), 2.0, 2.5, [&](size_t bin) -> std::optional<std::pair<double, double>> {
        // With 1000000 samples and a probability of 0.0025 for the bin, 2500 are expected. Below
        // y0 the line breaks, because Y would clamp the point and draw a false line along the
        // bottom edge.
        const double expected = total * request.ideal->Probability(histogram.BinLow(bin), histogram.BinHigh(bin));
        if (expected < p.y0) return std::nullopt;
        return std::make_pair(p.X((histogram.BinLow(bin) + histogram.BinHigh(bin)) / 2), p.Y(expected));
    });
    legend_y += 22;
    SetColour(cr, kIdeal);
    cairo_set_line_width(cr, 2.0);
    cairo_move_to(cr, legend_x, legend_y);
    cairo_line_to(cr, legend_x + 26, legend_y);
    cairo_stroke(cr);
    SetColour(cr, kInk);
    Text(cr, "ideal " + request.ideal->Name(), legend_x + 34, legend_y, 13, 0.0, 0.5);

    // Where the module's own samples end, which need not be where the law does.
    const std::optional<double> peak = request.ideal->ModulePeak();
    if (!peak) return;
    const double dashes[] = {6.0, 4.0};
    // Set before the save, so that the restore below leaves it in force for the legend's sample
    // line too.
    cairo_set_dash(cr, dashes, 2, 0.0);
    cairo_set_line_width(cr, 1.5);
    SetColour(cr, kPeak);
    cairo_save(cr);
    // The peak may lie outside the histogram's range, and X does not clamp; the clip then hides
    // the edge lines.
    cairo_rectangle(cr, p.x, p.y, p.w, p.h);
    cairo_clip(cr);
    for (double edge : {-*peak, *peak}) {
        cairo_move_to(cr, std::round(p.X(edge)) + 0.5, p.y);
        cairo_line_to(cr, std::round(p.X(edge)) + 0.5, p.y + p.h);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    legend_y += 22;
    cairo_move_to(cr, legend_x, legend_y);
    cairo_line_to(cr, legend_x + 26, legend_y);
    cairo_stroke(cr);
    // Back to solid lines, or the panels of the next output would be drawn dashed.
    cairo_set_dash(cr, nullptr, 0, 0.0);
    char text[96];
    // The two escaped bytes are the plus-minus sign in UTF-8, the encoding cairo's text calls
    // take.
    std::snprintf(text, sizeof text, "largest the module gives: \xC2\xB1%.6g", *peak);
    SetColour(cr, kInk);
    Text(cr, text, legend_x + 34, legend_y, 13, 0.0, 0.5);
}

// cairo's PNG writer hands the bytes to this, a run at a time.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
    // A failed write makes cairo stop and return this status to WritePlot, which turns it into a
    // ZthostError.
    return static_cast<AtomicOutput*>(closure)->WriteAll(data, length) ? CAIRO_STATUS_SUCCESS
                                                                       : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

// Throws ZthostError when the number of outputs does not fit, drawing fails or the file cannot be
// written.
void WritePlot(AtomicOutput& file, const PlotRequest& request) {
    // One output: panels of full height. More: each output's three panels
    // lower, one band under the other.
    const size_t outputs = request.outputs.size();
    const double scale = outputs > 1 ? 0.6 : 1.0;
    const double start_height = 250 * scale, overview_height = 250 * scale, histogram_height = 290 * scale;
    constexpr double kGap = 90, kTop = 120, kBottom = 70;
    const double band = start_height + overview_height + histogram_height + 3 * kGap;
    // The last band's gap gives way to the bottom margin. One output has a band of 1060 and a
    // height of 1160; with several the band is 744, so 42 outputs need 31348 pixels and fit, while
    // 43 need 32092 and are refused.
    const double height = kTop + band * static_cast<double>(outputs) - kGap + kBottom;
    if (outputs == 0 || height > kMostPlotHeight)
        throw ZthostError(file.destination() + ": cannot draw the plot: " + std::to_string(outputs) +
                          " outputs; a plot shows from 1 to " +
                          std::to_string(static_cast<int>((kMostPlotHeight - kTop + kGap - kBottom) / band)));
    // cairo returns an object in an error state rather than null, and calls on it do nothing, so
    // failure here can wait for the status check after drawing.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, static_cast<int>(height)), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), cairo_destroy);
    cairo_t* cr = context.get();
    // A new RGB24 surface starts out black.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    SetColour(cr, kInk);
    Text(cr, request.title, kWidth / 2.0, 20, 22, 0.5, 1.0, true);
    Text(cr, request.subtitle, kWidth / 2.0, 54, 14, 0.5, 1.0);

    const double left = 100, width = kWidth - left - 40;
    for (size_t i = 0; i < outputs; ++i) {
        const double top = kTop + band * static_cast<double>(i);
        const PlotOutput& output = request.outputs[i];
        // The last four numbers are a placeholder range, which the panel functions replace.
        DrawStart(cr, {left, top, width, start_height, 0, 1, 0, 1}, request, output);
        const double overview_top = top + start_height + kGap;
        DrawOverview(cr, {left, overview_top, width, overview_height, 0, 1, 0, 1}, request, output);
        const double histogram_top = overview_top + overview_height + kGap;
        DrawHistogram(cr, {left, histogram_top, width, histogram_height, 0, 1, 0, 1}, request, output);
    }

    // Finishes pending drawing before the status is read. The check comes ahead of the PNG writer
    // so that a failed drawing sends no bytes to the file.
    cairo_surface_flush(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS || cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        throw ZthostError(file.destination() + ": cannot draw the plot: " +
                          cairo_status_to_string(cairo_status(cr)));
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), WriteToFile, &file);
    if (status != CAIRO_STATUS_SUCCESS)
        throw ZthostError(file.destination() + ": cannot write the plot: " + cairo_status_to_string(status));
}

}  // namespace zthost
