// What the real zthost binary reports of data: diff and stats in the file's
// own precision (64-bit float and 32-bit PCM files), JSON of texts that are
// not UTF-8 (a module's cp1252 about text, a WAV comment, a file name), and
// the plot of every output of a module with two.
#include <gtest/gtest.h>

#include <cairo.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "TempFiles.h"
#include "ZthostProgram.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A mono WAV file of subtype (SF_FORMAT_DOUBLE, SF_FORMAT_PCM_32, ...).
template <typename Sample>
void WriteWav(const std::string& path, int subtype, const std::vector<Sample>& samples,
              const std::string& comment = "") {
    // For writing, sf_open takes the rate, channel count and format from info. The fields not set
    // here start at zero.
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed ASSERT returns from this helper only, which is why the helper returns void. The
    // calling test goes on and fails later, where it needs the file.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // As given: no normalisation of doubles to full scale, no clipping.
    sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    if (!comment.empty()) sf_set_string(file, SF_STR_COMMENT, comment.c_str());
    // The sample type picks the call, so an int reaches a 32-bit PCM file as the same integer,
    // without a pass through floating point. The count is in frames, which equals the number of
    // samples because the file is mono.
    if constexpr (std::is_same_v<Sample, int>) sf_writef_int(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    else if constexpr (std::is_same_v<Sample, float>)
        sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    else sf_writef_double(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing completes the header and the data on disk, so it must come before zthost is run on
    // the file.
    sf_close(file);
}

class ZthostData : public ::testing::Test {
protected:
    // Puts the program in front of its own copy of args. The path is absolute, so finding the
    // program depends neither on PATH nor on the folder the child starts in.
    ProgramRun Zthost(std::vector<std::string> args) {
        args.insert(args.begin(), fs::absolute(ZTHOST_PROGRAM).string());
        return RunProgram(args, files.Path(""));
    }
    TempFiles files;
};

TEST_F(ZthostData, DiffComparesInTheFilesOwnPrecision) {
    WriteWav<double>(files.Path("d1.wav"), SF_FORMAT_DOUBLE, {0.5, 1e-300});
    // Floats just above 0.5 lie about 6e-8 apart, so 0.5 + 1e-12 would round to 0.5 and this file
    // would match d1.wav if compared as floats.
    WriteWav<double>(files.Path("d2.wav"), SF_FORMAT_DOUBLE, {0.5 + 1e-12, 1e-300});
    WriteWav<double>(files.Path("d3.wav"), SF_FORMAT_DOUBLE, {0.5, 0.0});
    WriteWav<int>(files.Path("i1.wav"), SF_FORMAT_PCM_32, {0x40000000, 7});
    // 0x40000001 needs 31 significant bits and a float holds 24, so a float would round it to
    // 0x40000000, the value in i1.wav.
    WriteWav<int>(files.Path("i2.wav"), SF_FORMAT_PCM_32, {0x40000001, 7});
    WriteWav<float>(files.Path("f1.wav"), SF_FORMAT_FLOAT, {0.5f, 0.25f});
    WriteWav<float>(files.Path("f2.wav"), SF_FORMAT_FLOAT, {0.5f, 0.25f});
    struct Case {
        const char *a, *b;
        int status;
        std::string precision, differing;
    };
    // Status 0 stands for equal files and 1 for differing ones. One 64-bit or 32-bit PCM file is
    // enough to have the pair compared as doubles: f1.wav and d1.wav share 0.5 and differ in 0.25
    // against 1e-300.
    const Case cases[] = {
        {"d1.wav", "d2.wav", 1, "64-bit", "samples differing: 1"},  // 1e-12 apart
        {"d1.wav", "d3.wav", 1, "64-bit", "samples differing: 1"},  // 1e-300 is no zero
        {"d1.wav", "d1.wav", 0, "64-bit", "samples differing: 0"},
        {"i1.wav", "i2.wav", 1, "64-bit", "samples differing: 1"},  // one step of 32-bit PCM
        {"f1.wav", "f2.wav", 0, "32-bit", "result: bit-identical"},
        {"f1.wav", "d1.wav", 1, "64-bit", "samples differing: 1"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Zthost({"diff", files.Path(c.a), files.Path(c.b)});
        EXPECT_EQ(run.exit_status, c.status) << c.a << " " << c.b << "\n" << run.out << run.err;
        EXPECT_TRUE(Has(run.out, "precision: " + c.precision + " float")) << run.out;
        EXPECT_TRUE(Has(run.out, c.differing)) << run.out;
    }
}

TEST_F(ZthostData, StatsMeasureInTheFilesOwnPrecision) {
    const double subnormal = std::numeric_limits<double>::denorm_min();
    // Each value but 0.0 would change its class as a float: 1e39 and -1e39 would become infinite,
    // 1e-300 and the subnormal would become zero. The counts would then be 2 infinite, 3 zeros and
    // 0 subnormal.
    WriteWav<double>(files.Path("d.wav"), SF_FORMAT_DOUBLE, {1e-300, 1e39, -1e39, subnormal, 0.0});
    const ProgramRun json = Zthost({"stats", files.Path("d.wav"), "--json"});
    ASSERT_EQ(json.exit_status, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["precision"], "64-bit");
    const nlohmann::json& channel = document["channel_stats"][0];
    EXPECT_EQ(channel["infinite"], 0);
    // An exact comparison, so the JSON must carry enough digits to parse back to the same double.
    EXPECT_EQ(channel["max"].get<double>(), 1e39);
    EXPECT_EQ(channel["min"].get<double>(), -1e39);
    EXPECT_EQ(channel["zeros"], 1);       // 1e-300 is none
    EXPECT_EQ(channel["subnormal"], 1);   // a double's, not a float's
    EXPECT_EQ(channel["clips"], 2);
    const ProgramRun text = Zthost({"stats", files.Path("d.wav")});
    EXPECT_TRUE(Has(text.out, "measured at 64-bit float precision")) << text.out;
    EXPECT_TRUE(Has(text.out, "max 1e+39")) << text.out;
    EXPECT_TRUE(Has(text.out, "infinite 0")) << text.out;
}

TEST_F(ZthostData, TextsThatAreNotUtf8AreGivenAsLatin1AndNamed) {
    // A module's about text in cp1252.
    const ProgramRun info = Zthost({"info", TWO_OUTPUTS_MODULE, "--json"});
    ASSERT_EQ(info.exit_status, 0) << info.err;
    const nlohmann::json module = nlohmann::json::parse(info.out);
    // Each stray byte becomes the code point of the same number: 0xE9 gives U+00E9, written C3 A9,
    // and 0x93 gives U+0093, written C2 93. The cp1252 quotes therefore come out as control
    // characters, not as curly quotes.
    EXPECT_EQ(module["module"]["about"], "Caf\xC3\xA9, \xC2\x93quoted\xC2\x94\n");
    // Offsets count from 0: "Caf" fills 0 to 2, so 0xE9 is byte 3, and the two quote bytes are the
    // 2 more.
    EXPECT_TRUE(Has(info.err, "zthost: note: module.about: byte 3 and 2 more are not UTF-8")) << info.err;
    // A WAV comment, and a file name, in Latin-1.
    const std::string name = files.Path("na\xEFve.wav");
    WriteWav<float>(name, SF_FORMAT_FLOAT, {0.5f}, "gr\xFC\xDF");
    const ProgramRun stats = Zthost({"stats", name, "--json"});
    ASSERT_EQ(stats.exit_status, 0) << stats.err;
    const nlohmann::json document = nlohmann::json::parse(stats.out);
    EXPECT_EQ(document["comment"], "gr\xC3\xBC\xC3\x9F");
    EXPECT_TRUE(Has(document["file"].get<std::string>(), "na\xC3\xAFve.wav"));
    // The offset is left open because it depends on the length of the folder's path before the
    // name.
    EXPECT_TRUE(Has(stats.err, "note: file: byte ")) << stats.err;
    EXPECT_TRUE(Has(stats.err, "note: comment: byte 2 and 1 more are not UTF-8")) << stats.err;
}

TEST_F(ZthostData, ThePlotDrawsEveryOutput) {
    const ProgramRun run = Zthost({"render", TWO_OUTPUTS_MODULE, "-o", files.Path("two.wav"), "--frames", "2000",
                                   "--set", "In=0:1", "--plot", files.Path("two.png")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // cairo returns a surface in an error state, not null, when the PNG cannot be read, so the
    // status is checked before the size and pixels are used.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(files.Path("two.png").c_str());
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    EXPECT_EQ(width, 1400);
    EXPECT_EQ(height, 100 + 2 * 744);
    // The waveform's colour in each output's band: a rising ramp in the
    // first, a falling one in the second.
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows start stride bytes apart, which may be more than width * 4. The pointer belongs to the
    // surface and is valid only until it is destroyed.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    auto wave_in = [&](int top, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < width; ++x) {
                // A pixel is one 32-bit word in native byte order with red, green and blue in the
                // low 24 bits; the mask drops the top byte.
                const uint32_t p = reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
                // The three channel distances are summed, so slightly blended edge pixels count
                // too: 8 + 8 + 7 = 23 is accepted, 24 is not.
                if (std::abs(int(p >> 16) - 0x21) + std::abs(int((p >> 8) & 0xFF) - 0x5c) + std::abs(int(p & 0xFF) - 0x9e) < 24)
                    ++count;
            }
        return count;
    };
    // The bands are rows 120 to 863 and 864 to 1587. A plot that left out the second output's wave
    // would fail the second check.
    EXPECT_GT(wave_in(120, 120 + 744), 1000);
    EXPECT_GT(wave_in(120 + 744, height), 1000);
    cairo_surface_destroy(surface);
}

}  // namespace
