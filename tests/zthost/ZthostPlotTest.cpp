// The plot: a PNG with its three panels drawn, the ideal law over the
// histogram only for a constant setting that has one, and beside it the
// largest magnitude the module gives there.
#include <gtest/gtest.h>

#include <cairo.h>

#include <sstream>

#include "Commands.h"
#include "Plot.h"
#include "TempFiles.h"
#include "host/registry/ModuleRegistry.h"

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // Pixels of about colour (0xRRGGBB) in the rows from top to bottom.
    int Count(uint32_t colour, int top, int bottom) const {
        int count = 0;
        for (int y = top; y < bottom && y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y * width + x)];
                int distance = 0;
                for (int shift : {0, 8, 16})
                    distance += std::abs(int((p >> shift) & 0xFF) - int((colour >> shift) & 0xFF));
                if (distance < 24) ++count;
            }
        return count;
    }
};

Picture Load(const std::string& path) {
    Picture picture;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        picture.width = cairo_image_surface_get_width(surface);
        picture.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                picture.pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    }
    cairo_surface_destroy(surface);
    return picture;
}

int Render(const std::vector<std::string>& settings, const std::string& wav, const std::string& png,
           const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{"zthost", "render", KRAKLE_MODULE_FILE, "-o", wav, "--seconds", "0.5",
                                  "--plot", png};
    args.insert(args.end(), more.begin(), more.end());
    for (const std::string& s : settings) {
        args.push_back("--set");
        args.push_back(s);
    }
    std::ostringstream out, err;
    return zthost::RunZthost(args, out, err);
}

const uint32_t kWave = 0x215c9e;   // waveform panels
const uint32_t kBars = 0x6b94c7;   // histogram bars
const uint32_t kIdeal = 0xd12e1f;  // the ideal law
const uint32_t kPeak = 0x73298c;   // the module's largest magnitude

TEST(ZthostPlot, ThreePanelsAndTheIdealLawForAConstantSetting) {
    TempFiles files;
    ASSERT_EQ(Render({"Sparse=0.4"}, files.Path("a.wav"), files.Path("a.png")), 0);
    const Picture picture = Load(files.Path("a.png"));
    ASSERT_EQ(picture.width, 1400);
    ASSERT_EQ(picture.height, 1160);
    EXPECT_GT(picture.Count(kWave, 120, 370), 2000);   // the first samples
    EXPECT_GT(picture.Count(kWave, 460, 710), 20000);  // the overview
    EXPECT_GT(picture.Count(kBars, 800, 1090), 20000); // the histogram
    EXPECT_GT(picture.Count(kIdeal, 800, 1090), 1000);
    EXPECT_GT(picture.Count(kPeak, 800, 1090), 300);  // two dashed lines across the panel
}

TEST(ZthostPlot, NoIdealLawForARampOrForSilence) {
    TempFiles files;
    ASSERT_EQ(Render({"Sparse=0.1:1"}, files.Path("ramp.wav"), files.Path("ramp.png")), 0);
    EXPECT_EQ(Load(files.Path("ramp.png")).Count(kIdeal, 800, 1090), 0);
    EXPECT_EQ(Load(files.Path("ramp.png")).Count(kPeak, 800, 1090), 0);
    ASSERT_EQ(Render({"Gain=0"}, files.Path("silent.wav"), files.Path("silent.png")), 0);
    const Picture silent = Load(files.Path("silent.png"));
    EXPECT_EQ(silent.width, 1400);
    EXPECT_EQ(silent.Count(kIdeal, 800, 1090), 0);
}

// All samples NaN: no line at 0 anywhere, but a note in every panel.
TEST(ZthostPlot, SamplesThatAreNotFiniteAreNotDrawnAsSilence) {
    TempFiles files;
    ASSERT_EQ(Render({"Gain=nan"}, files.Path("nan.wav"), files.Path("nan.png"), {"--allow-nonfinite"}), 0);
    const Picture picture = Load(files.Path("nan.png"));
    ASSERT_EQ(picture.width, 1400);
    EXPECT_EQ(picture.Count(kWave, 120, 710), 0);
    EXPECT_GT(picture.Count(kBars, 800, 1090), 0);  // the legend's swatch only
    EXPECT_LT(picture.Count(kBars, 800, 1090), 1000);
    for (int top : {120, 460, 800}) EXPECT_GT(picture.Count(kIdeal, top, top + 250), 200) << top;
}

// The marked peak is where the module's samples end: the largest |sample| of
// a render long enough to hold both extreme draws (a fresh sequence gives
// them within its first 40000). It can fall short of Range, hold still while
// Range grows, and pass Range.
TEST(ZthostPlot, MarkedPeakIsTheLargestMagnitudeOfTheRender) {
    struct Setting {
        double gain, range, sparse;
    };
    const Setting settings[] = {
        {0.5, 0.75, 0.4}, {0.5, 1.0, 0.4}, {0.5, 0.5, 0.4}, {0.5, 2.0, 0.4},
        {10.0, 10.0, 1.0}, {10.0, 10.0, 7.0}, {10.0, 10.0, 0.05}, {1.0, 1.0, 1.5},
    };
    TempFiles files;
    for (const Setting& s : settings) {
        const std::string wav = files.Path("peak.wav");
        std::ostringstream out, err;
        ASSERT_EQ(zthost::RunZthost({"zthost", "render", KRAKLE_MODULE_FILE, "-o", wav, "--frames", "100000",
                                     "--set", "Gain=" + std::to_string(s.gain), "--set",
                                     "Range=" + std::to_string(s.range), "--set", "Sparse=" + std::to_string(s.sparse)},
                                    out, err),
                  0)
            << err.str();
        const auto law = registry::IdealLawFor("REG Krakle", {{"Gain", s.gain}, {"Range", s.range}, {"Sparse", s.sparse}});
        ASSERT_TRUE(law && law->ModulePeak());
        EXPECT_EQ(*law->ModulePeak(), zthost::PlotSamples::FromFile(wav, 0, 0.0).magnitude)
            << "Gain " << s.gain << ", Range " << s.range << ", Sparse " << s.sparse;
    }
    const auto at = [](double range) {
        return *registry::IdealLawFor("REG Krakle", {{"Gain", 0.5}, {"Range", range}, {"Sparse", 0.4}})->ModulePeak();
    };
    EXPECT_LT(at(0.75), 0.75);
    EXPECT_EQ(at(0.75), at(1.0));
    EXPECT_GT(*registry::IdealLawFor("REG Krakle", {{"Gain", 10.0}, {"Range", 10.0}, {"Sparse", 1.0}})->ModulePeak(),
              10.0);
}

}  // namespace
