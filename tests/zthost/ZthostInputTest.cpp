// What the real zthost binary makes of what it is given: number options left
// empty or mistyped, keyframe CSVs as spreadsheets write them, a value that
// is also a file's name, files whose names lie about their content, values
// beyond a float's range, and audio files larger than memory would allow.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AudioFile.h"
#include "CommandLine.h"
#include "TempFiles.h"
#include "ZthostProgram.h"

namespace {

namespace fs = std::filesystem;

const std::string kModule = KRAKLE_MODULE_FILE;

std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += a + " ";
    return text;
}

// A mono WAV of samples, as 32-bit or 64-bit floats.
void WriteFloatWav(const std::string& path, const std::vector<double>& samples, int bits) {
    const uint32_t bytes = static_cast<uint32_t>(samples.size()) * static_cast<uint32_t>(bits / 8);
    std::string data;
    for (double s : samples) {
        if (bits == 64) data.append(reinterpret_cast<const char*>(&s), 8);
        else {
            const float f = static_cast<float>(s);
            data.append(reinterpret_cast<const char*>(&f), 4);
        }
    }
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    const uint16_t block = static_cast<uint16_t>(bits / 8);
    const std::string fmt = u16(3) + u16(1) + u32(48000) + u32(48000u * block) + u16(block) + u16(uint16_t(bits));
    const std::string body = "WAVEfmt " + u32(16) + fmt + "data" + u32(bytes) + data;
    std::ofstream(path, std::ios::binary) << "RIFF" << u32(static_cast<uint32_t>(body.size())) << body;
}

// An RF64 file of frames frames of channels unsigned 8-bit channels, written
// as a header and a hole: a file of any size costs no disk and no time to
// make. Its bytes are 0, which reads as -1.
void WriteSparseRf64(const std::string& path, int channels, uint64_t frames) {
    auto u64 = [](uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); };
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    const uint64_t data_bytes = frames * static_cast<uint64_t>(channels);
    const std::string fmt = u16(1) + u16(uint16_t(channels)) + u32(48000) + u32(48000u * uint32_t(channels)) +
                            u16(uint16_t(channels)) + u16(8);
    const std::string after_riff = "WAVEds64" + u32(28) + u64(4 + 36 + 24 + 8 + data_bytes) + u64(data_bytes) +
                                   u64(frames) + u32(0) + "fmt " + u32(16) + fmt + "data" + u32(0xFFFFFFFFu);
    std::ofstream(path, std::ios::binary) << "RF64" << u32(0xFFFFFFFFu) << after_riff;
    fs::resize_file(path, 8 + after_riff.size() + data_bytes);
}

bool IsPrintable(const std::string& text) {
    for (char c : text)
        if (!(c == '\n' || (c >= 0x20 && c < 0x7F))) return false;
    return true;
}

class ZthostInput : public ::testing::Test {
protected:
    ProgramRun Run(const std::vector<std::string>& args) { return RunZthostProgram(args, files.Path(""), {}); }
    // A short render of the module with one --set, into out.
    ProgramRun Render(const std::string& setting) {
        return Run({"render", kModule, "-o", out, "--frames", "200", "--set", setting});
    }
    std::vector<float> Rendered() { return zthost::ReadAudioFile(out).samples; }

    TempFiles files;
    const std::string out = files.Path("out.wav");
};

// An empty value (a script's unset variable) or a word, for each number
// option of each command: refused by the option's name, exit 2, nothing
// written, and no hang (an empty --block once spun for ever).
TEST_F(ZthostInput, EveryNumberOptionRefusesAnEmptyOrNonNumericValueByName) {
    // Each run inherits a CPU limit, so a spinning run ends by SIGXCPU and
    // fails here instead of stalling the test run.
    struct rlimit cpu {};
    getrlimit(RLIMIT_CPU, &cpu);
    cpu.rlim_cur = std::min<rlim_t>(20, cpu.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_CPU, &cpu), 0);
    const std::string wav = files.Path("in.wav");
    WriteFloatWav(wav, {0.5, -0.5}, 32);
    const struct {
        std::vector<std::string> command;
        const char* option;
    } options[] = {
        {{"render", kModule, "-o", out}, "--rate"},   {{"render", kModule, "-o", out}, "--block"},
        {{"render", kModule, "-o", out}, "--seconds"}, {{"render", kModule, "-o", out}, "--frames"},
        {{"render", kModule, "-o", out}, "--module"}, {{"info", kModule}, "--module"},
        {{"stats", wav}, "--bins"},                   {{"diff", wav, wav}, "--tolerance-db"},
    };
    for (const auto& o : options)
        for (const std::string value : {"", " ", "ten", "1O24"}) {
            std::vector<std::string> args = o.command;
            args.insert(args.end(), {o.option, value});
            const ProgramRun run = Run(args);
            EXPECT_EQ(run.exit_status, 2) << Joined(args);
            const std::string named = std::string(o.option) + ": " +
                                      (value.find_first_not_of(' ') == std::string::npos ? "empty value; expected"
                                                                                        : "'" + value + "' is not");
            EXPECT_NE(run.err.find(named), std::string::npos) << Joined(args) << "\n" << run.err;
            EXPECT_FALSE(fs::exists(out)) << Joined(args);
        }
}

// Numbers are decimal whatever their spelling: "010" is ten (not octal
// eight), "48e3" is 48000, blanks around them do not matter; a fraction is
// refused where a whole number is due, not truncated.
TEST(ZthostNumberOptions, NumbersAreReadAsDecimalsWhateverTheirSpelling) {
    std::ostringstream out, err;
    const auto parsed = zthost::ParseCommandLine(
        {"zthost", "render", "M.ztp", "-o", "a.wav", "--block", "010", "--rate", "48e3", "--frames", " 12"}, out, err);
    ASSERT_TRUE(parsed.command) << err.str();
    EXPECT_EQ(parsed.command->render.block, 10);
    EXPECT_EQ(parsed.command->render.rate, 48000);
    EXPECT_EQ(parsed.command->render.FrameCount(), 12);
    const auto seconds = zthost::ParseCommandLine(
        {"zthost", "render", "M.ztp", "-o", "a.wav", "--seconds", " 0.5 ", "--module", "+0"}, out, err);
    ASSERT_TRUE(seconds.command) << err.str();
    EXPECT_EQ(seconds.command->render.FrameCount(), 24000);
    std::ostringstream o, e;
    EXPECT_FALSE(zthost::ParseCommandLine({"zthost", "stats", "a.wav", "--bins", "1.5"}, o, e).command);
    EXPECT_NE(e.str().find("--bins: 1.5 is not a whole number"), std::string::npos) << e.str();
}

// Keyframe CSVs as spreadsheets and people write them. Gain's keyframes
// hold it at 0 (a silent render) when the file is read as meant; a lost
// first row would leave the default gain or no rows at all.
TEST_F(ZthostInput, KeyframeCsvHeaderRowsAndByteOrderMarks) {
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string contents;
        int status;
        std::string said;  // on stderr; empty: nothing at all
    } cases[] = {
        {"bom.csv", bom + "0,0\n", 0, ""},
        {"bom-crlf.csv", bom + "0,0\r\n1,0\r\n", 0, ""},
        {"header.csv", "seconds,value\n0,0\n", 0, "line 1 'seconds,value' holds no number: skipped as a header"},
        {"bom-header.csv", bom + "time;gain\r\n0,0\r\n", 0, "line 1 'time;gain' holds no number: skipped as a header"},
        {"commented-header.csv", "# Gain\n\nt,v\n0,0\n", 0, "line 3 't,v' holds no number"},
        {"extra.csv", "0,0.1,extra\n1,0\n", 2, "extra.csv:1: expected a row 'seconds,value', got '0,0.1,extra'"},
        {"numbered-header.csv", "time,10\n0,0\n", 2, "numbered-header.csv:1: expected a row"},
        {"semicolons.csv", "0;0\n1;0\n", 2, "semicolons.csv:1: expected a row"},
        {"labels.csv", "t1,v1\n0,0\n", 2, "labels.csv:1: expected a row"},
        {"only-header.csv", bom + "seconds,value\n", 2, "no 'seconds,value' rows"},
    };
    for (const auto& c : cases) {
        const std::string path = files.Write(c.name, c.contents);
        const ProgramRun run = Render("Gain=" + path);
        ASSERT_EQ(run.exit_status, c.status) << c.name << "\n" << run.err;
        if (c.said.empty()) EXPECT_EQ(run.err, "") << c.name;
        else EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << "\n" << run.err;
        if (c.status == 0) {
            if (!c.said.empty()) {
                EXPECT_NE(run.err.find("zthost: note: --set Gain=" + path), std::string::npos);
            }
            for (float s : Rendered()) ASSERT_EQ(s, 0.0f) << c.name;
            fs::remove(out);
        }
    }
}

// A value that reads as a number or a ramp is one, even when a file of that
// name lies in the working folder (left by a mistyped -o): the samples are
// the ramp's, and a warning names the file that was not used.
TEST_F(ZthostInput, ANumberOrARampIsNeverTheFileOfThatName) {
    for (const std::string text : {"0.125:0.5", "0.25"}) {
        const ProgramRun plain = Render("Sparse=" + text);
        ASSERT_EQ(plain.exit_status, 0) << plain.err;
        EXPECT_EQ(plain.err, "");
        const std::vector<float> expected = Rendered();
        fs::remove(out);
        {
            // A silent envelope of that name, in the folder the value is read from.
            const std::string decoy = text;
            ASSERT_FALSE(fs::exists(decoy)) << "a stray file " << decoy;
            zthost::WavWriter writer(decoy, 1, 48000, zthost::SampleFormat::Float, {});
            const std::vector<float> zeros(200, 0.0f);
            writer.Write(zeros.data(), 200);
            writer.Close();
        }
        const ProgramRun run = Render("Sparse=" + text);
        fs::remove(text);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_NE(run.err.find("warning: --set Sparse=" + text + ": read as a"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("the file '" + text + "' is not used"), std::string::npos) << run.err;
        EXPECT_EQ(Rendered(), expected) << text;
    }
}

// Files are what their bytes say: audio under any name is an envelope, text
// under any name a keyframe CSV, and anything else is refused with a reason,
// without its bytes reaching the terminal.
TEST_F(ZthostInput, FilesAreRecognisedByTheirContent) {
    std::string binary = "OggS";
    for (int i = 0; i < 4000; ++i) binary += static_cast<char>((i * 7919 + 13) % 256);
    const std::string silent_wav_named_csv = files.Path("silence.csv");
    WriteFloatWav(silent_wav_named_csv, std::vector<double>(200, 0.0), 32);
    const std::string keyframes_named_wav = files.Write("keys.wav", "0,0\n");
    const struct {
        std::string path;
        int status;
        const char* said;
    } cases[] = {
        {silent_wav_named_csv, 0, ""},
        {keyframes_named_wav, 2, "cannot read the envelope file"},
        {files.Write("corrupt.ogg", binary), 2, "corrupt.ogg: cannot read the envelope file"},
        {files.Write("corrupt.dat", binary), 2,
         "corrupt.dat: neither audio that libsndfile reads (File contains data in an unimplemented format.) nor "
         "a keyframe CSV: it holds the byte 0x1F at offset 18"},
        {files.Write("utf16.csv", std::string("\xFF\xFE" "0\0,\0" "0\0", 8)), 2, "it is UTF-16 text; save it as UTF-8"},
        {files.Write("garbled.csv", "0,\x1B[31m\x07" "1\n"), 2, "it holds the byte 0x1B at offset 2"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Render("Gain=" + c.path);
        EXPECT_EQ(run.exit_status, c.status) << c.path << "\n" << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.path << "\n" << run.err;
        EXPECT_TRUE(IsPrintable(run.err)) << c.path << "\n" << run.err;
        if (c.status == 0) {
            for (float s : Rendered()) ASSERT_EQ(s, 0.0f) << c.path;
        }
    }
    // A CSV row that is text but not numbers is shown with its odd bytes escaped.
    const ProgramRun latin1 = Render("Gain=" + files.Write("latin1.csv", "0,0\n1,z\xE9ro\n"));
    EXPECT_EQ(latin1.exit_status, 2);
    EXPECT_NE(latin1.err.find("latin1.csv:2: expected a row 'seconds,value', got '1,z\\xE9ro'"), std::string::npos)
        << latin1.err;
}

// Values past a float's largest are named as such, with every digit that
// tells them from the largest float itself; infinity is named infinite.
TEST_F(ZthostInput, ValuesBeyondAFloatAreNamedWithAllTheirDigits) {
    const std::string doubles = files.Path("doubles.wav");
    WriteFloatWav(doubles, {0.5, 1e39}, 64);
    const std::string edge = files.Path("edge.wav");
    WriteFloatWav(edge, {0.5, 0.25, 3.40282357e38}, 64);
    const std::string infinite = files.Path("infinite.wav");
    WriteFloatWav(infinite, {0.5, HUGE_VAL}, 64);
    const struct {
        std::string setting;
        const char* said;
    } cases[] = {
        {"Gain=" + doubles, "envelope frame 1 is 1e+39, beyond a float's range"},
        {"Gain=" + edge, "envelope frame 2 is 3.40282357e+38, beyond a float's range"},
        {"Gain=" + infinite, "envelope frame 1 is infinite"},
        {"Gain=3.40282357e38", "the value is 3.40282357e+38, beyond a float's range"},
        {"Gain=" + files.Write("edge.csv", "0,1\n3.4028236e38,1\n"), "edge.csv:2: the time is 3.4028236e+38, beyond"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Render(c.setting);
        EXPECT_EQ(run.exit_status, 2) << c.setting;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.setting << "\n" << run.err;
    }
    // The largest float and its neighbour below read apart in stats.
    const std::string neighbours = files.Path("neighbours.wav");
    WriteFloatWav(neighbours, {-std::nextafter(FLT_MAX, 0.0f), FLT_MAX}, 32);
    const ProgramRun stats = Run({"stats", neighbours});
    ASSERT_EQ(stats.exit_status, 0) << stats.err;
    EXPECT_NE(stats.out.find("peak 3.4028235e+38"), std::string::npos) << stats.out;
    EXPECT_NE(stats.out.find("min -3.4028233e+38  max 3.4028235e+38"), std::string::npos) << stats.out;
}

// The most memory a child of this process has used, in bytes.
long long LargestChildResident() {
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

// stats and envelopes read a file a run at a time: a file of many times the
// bound costs no more than the bound, and counts pass 2^32 samples where the
// frames are given (ZTHOST_HUGE_FRAMES, for a soak; the default keeps this
// quick). Every sample is the same, so the counts show every one was read.
TEST_F(ZthostInput, StatsAndEnvelopesReadAudioInBoundedMemory) {
    const char* frames_text = std::getenv("ZTHOST_HUGE_FRAMES");
    const uint64_t frames = frames_text ? std::strtoull(frames_text, nullptr, 10) : uint64_t(1) << 26;
    const int channels = 2;
    const std::string huge = files.Path("huge.rf64");
    WriteSparseRf64(huge, channels, frames);
    const long long bound = 96ll << 20;
    ASSERT_GT(static_cast<long long>(frames) * channels * 4, 2 * bound) << "as floats in memory the file must pass the bound";

    const ProgramRun stats = Run({"stats", huge, "--json", "--bins", "3"});
    ASSERT_EQ(stats.exit_status, 0) << stats.err;
    const nlohmann::json report = nlohmann::json::parse(stats.out);
    EXPECT_EQ(report["frames"].get<uint64_t>(), frames);
    ASSERT_EQ(report["channel_stats"].size(), 2u);
    for (const nlohmann::json& channel : report["channel_stats"]) {
        EXPECT_EQ(channel["peak"], 1.0);
        EXPECT_EQ(channel["histogram"]["counts"][0].get<uint64_t>(), frames);
    }

    const ProgramRun render = Run({"render", kModule, "-o", out, "--frames", "3000", "--set", "Gain=" + huge});
    ASSERT_EQ(render.exit_status, 0) << render.err;
    EXPECT_NE(render.err.find("the envelope has 2 channels"), std::string::npos) << render.err;
    // A gain of -1 throughout: the noise of the same render at Gain -1.
    const std::vector<float> enveloped = Rendered();
    fs::remove(out);
    ASSERT_EQ(Run({"render", kModule, "-o", out, "--frames", "3000", "--set", "Gain=-1"}).exit_status, 0);
    EXPECT_EQ(enveloped, Rendered());

    EXPECT_LT(LargestChildResident(), bound);
    fs::remove(huge);
}

}  // namespace
