// The plot: a PNG with its three panels drawn, the ideal law over the
// histogram only for a constant setting that has one.
#include <gtest/gtest.h>

#include <cairo.h>

#include <sstream>

#include "Commands.h"
#include "TempFiles.h"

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
}

TEST(ZthostPlot, NoIdealLawForARampOrForSilence) {
    TempFiles files;
    ASSERT_EQ(Render({"Sparse=0.1:1"}, files.Path("ramp.wav"), files.Path("ramp.png")), 0);
    EXPECT_EQ(Load(files.Path("ramp.png")).Count(kIdeal, 800, 1090), 0);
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

}  // namespace
