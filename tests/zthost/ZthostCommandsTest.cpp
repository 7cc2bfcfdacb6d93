// zthost as its users run it, in-process, against the built Module.ztp: the
// renders' samples against an independent model of the noise, the files'
// metadata, the reports, and every error path.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

#include "AudioFile.h"
#include "Commands.h"
#include "TempFiles.h"
#include "model/ReferenceNoise.h"

namespace {

// Each test drives the program through Zthost, which returns the exit status and both streams as
// text. The render tests then read the written file back and compare its samples with
// reference::Samples or with another render. In these tests status 0 is success, 1 is a diff that
// found a difference, and 2 is a request that could not be carried out. Files live in a folder
// named after the test, so a test's renders, envelopes and keyframes do not meet those of another.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// The program name goes in front because RunZthost takes a full argument list, as main would get
// it. The list is passed by value, so the caller's copy stays as it was, which matters in loops
// that print it after a failure.
Outcome Zthost(std::vector<std::string> args) {
    args.insert(args.begin(), "zthost");
    std::ostringstream out, err;
    const int status = zthost::RunZthost(args, out, err);
    return {status, out.str(), err.str()};
}

// The path comes from a macro that the build must define as a string; without it the file does not
// compile.
const std::string kModule = KRAKLE_MODULE_FILE;

TEST(ZthostInfo, JsonGivesTheTextsAndTheFourPins) {
    const Outcome run = Zthost({"info", kModule, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The parsed object is const, so [] on a missing key does not add a null entry: the key has to
    // exist, or the lookup itself is invalid.
    const nlohmann::json info = nlohmann::json::parse(run.out);
    EXPECT_EQ(info["module"]["name"], "Krakle");
    EXPECT_EQ(info["module"]["identifier"], "REG Krakle");
    EXPECT_EQ(info["module"]["flags"], 0x802);
    // rfind with start position 0 can match only at the very beginning, so this tests a prefix and
    // leaves the rest of the text free to change.
    EXPECT_EQ(info["module"]["about"].get<std::string>().rfind("Krakle v.1.0 \n", 0), 0u);
    // An ASSERT, not an EXPECT, because the loop below indexes pins 0 to 3 and must not run on a
    // shorter array.
    ASSERT_EQ(info["pins"].size(), 4u);
    const char* names[] = {"Gain", "Range", "Sparse", "Out"};
    // The null pointer marks the output pin, whose default must be JSON null rather than an empty
    // string.
    const char* defaults[] = {"10", "10", "7", nullptr};
    for (int i = 0; i < 4; ++i) {
        const nlohmann::json& pin = info["pins"][i];
        EXPECT_EQ(pin["index"], i);
        EXPECT_EQ(pin["name"], names[i]);
        EXPECT_EQ(pin["direction"], i < 3 ? "input" : "output");
        EXPECT_EQ(pin["datatype"], 5);
        if (defaults[i]) EXPECT_EQ(pin["default_text"], defaults[i]); else EXPECT_TRUE(pin["default_text"].is_null());
    }
    EXPECT_EQ(info["pins"][2]["extra_text"], "15,0,15,0");
    EXPECT_TRUE(info["pins"][0]["extra_text"].is_null());

    const Outcome text = Zthost({"info", kModule});
    ASSERT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("REG Krakle"), std::string::npos);
    EXPECT_NE(text.out.find("15,0,15,0"), std::string::npos);
}

TEST(ZthostRender, OneSecondOfTheDefaultsIsTheModulesOwnFirstDraws) {
    TempFiles files;
    const std::string path = files.Path("a.wav");
    const Outcome run = Zthost({"render", kModule, "-o", path, "--seconds", "1", "--rate", "48000", "--set", "Gain=10",
                            "--set", "Range=10", "--set", "Sparse=7"});
    ASSERT_EQ(run.status, 0) << run.err;
    const zthost::AudioData audio = zthost::ReadAudioFile(path);
    EXPECT_EQ(audio.frames, 48000);
    EXPECT_EQ(audio.channels, 1);
    EXPECT_EQ(audio.rate, 48000);
    EXPECT_NE(audio.format_name.find("32 bit float"), std::string::npos) << audio.format_name;
    // Fixed numbers that do not depend on the reference model, so a mistake shared by model and
    // module would still show. The tolerances follow the size of each value: near 0.0097
    // neighbouring floats lie about 9.3e-10 apart, so 1e-9 allows roughly one step.
    EXPECT_NEAR(audio.samples[0], -0.009725335f, 1e-9);
    EXPECT_NEAR(audio.samples[1], 0.000007875940f, 1e-12);
    EXPECT_NEAR(audio.samples[2], -0.00005598637f, 1e-11);
    EXPECT_NEAR(audio.samples[3], 0.00005674355f, 1e-11);
    // Vector equality has no tolerance: the length and all 48000 samples must match the model
    // exactly.
    EXPECT_EQ(audio.samples, reference::Samples(std::vector<float>(48000, 10.0f), std::vector<float>(48000, 10.0f),
                                                std::vector<float>(48000, 7.0f)));
    // The settings travel with the file, and the summary tells what was made.
    for (const char* setting : {"--frames 48000", "--rate 48000", "--block 1024", "--set Gain=10", "--set Range=10",
                                "--set Sparse=7", "--module 0", "Krakle"})
        EXPECT_NE(audio.comment.find(setting), std::string::npos) << setting << " in " << audio.comment;
    for (const char* fact : {"48000 frames", "peak 10", "RMS", "zeros", "x real time"})
        EXPECT_NE(run.out.find(fact), std::string::npos) << fact << " in " << run.out;
}

TEST(ZthostRender, EveryRenderStartsTheSequenceAfreshAndRepeatsFromItsComment) {
    TempFiles files;
    const std::string first = files.Path("first.wav"), second = files.Path("second.wav");
    // The pin name is in lower case here and capitalised in the later renders, so the identical
    // results also show that this spelling reaches the same pin.
    ASSERT_EQ(Zthost({"render", kModule, "-o", first, "--frames", "5000", "--set", "sparse=0.4"}).status, 0);
    // A block of 77 does not divide 5000: 64 full blocks give 4928 frames and a last one of 72
    // remains, so state carried wrongly across a block edge would change the samples.
    ASSERT_EQ(Zthost({"render", kModule, "-o", second, "--frames", "5000", "--block", "77", "--set", "Sparse=0.4",
                      "--rate", "44100"})
                  .status,
              0);
    // Neither block size nor rate changes the module's samples.
    const Outcome same = Zthost({"diff", first, second});
    EXPECT_EQ(same.status, 1);  // rates differ
    EXPECT_NE(same.out.find("sample rates differ"), std::string::npos);
    // diff already returns 1 for the rates alone, so the samples are compared directly here.
    EXPECT_EQ(zthost::ReadAudioFile(first).samples, zthost::ReadAudioFile(second).samples);
    // This overwrites second.wav with the first render's block size and rate, leaving nothing for
    // diff to report.
    const Outcome again = Zthost({"render", kModule, "-o", second, "--frames", "5000", "--set", "Sparse=0.4"});
    ASSERT_EQ(again.status, 0);
    const Outcome identical = Zthost({"diff", first, second});
    EXPECT_EQ(identical.status, 0) << identical.out;
    EXPECT_NE(identical.out.find("bit-identical"), std::string::npos);
}

TEST(ZthostRender, RampsKeyframesAndEnvelopesChangeEverySample) {
    TempFiles files;
    const int frames = 3000;  // three blocks of 1024, the last one short
    const std::string envelope = files.Path("range.wav");
    std::vector<float> range(frames);
    // A sawtooth from 1.00 up to 7.99 that falls back to 1 at frames 700, 1400, 2100 and 2800.
    // None of these is a block edge (1024, 2048), so a value held for a whole block would be
    // noticed.
    for (int i = 0; i < frames; ++i) range[i] = 1.0f + static_cast<float>(i % 700) * 0.01f;
    {
        zthost::WavWriter writer(envelope, 1, 48000, zthost::SampleFormat::Float, {});
        writer.Write(range.data(), frames);
        // The envelope must be closed before the render below opens it by name.
        writer.Close();
    }
    const std::string keyframes = files.Write("sparse.csv", "0,0.1\n0.03125,1.5\n");  // 1500 frames at 48000
    const std::string path = files.Path("out.wav");
    const Outcome run = Zthost({"render", kModule, "-o", path, "--frames", std::to_string(frames), "--set", "Gain=2:12",
                            "--set", "Range=" + envelope, "--set", "Sparse=" + keyframes});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<float> gain(frames), sparse(frames);
    for (int i = 0; i < frames; ++i) {
        // Dividing by frames - 1 puts both ends on the ramp: frame 0 is 2 and frame 2999 is
        // exactly 12. The 10.0 keeps the sum in double, where integer division would give steps.
        gain[i] = static_cast<float>(2.0 + 10.0 * i / (frames - 1));
        // Linear between the two rows, then held at the last value. Frame 750 is at 0.015625 s,
        // half way, so it gets 0.1 + 1.4 * 0.5 = 0.8. The result is compared exactly, so
        // reordering this arithmetic can break the test through rounding alone.
        sparse[i] = i >= 1500 ? 1.5f : static_cast<float>(0.1 + 1.4 * (i / 48000.0) / 0.03125);
    }
    EXPECT_EQ(zthost::ReadAudioFile(path).samples, reference::Samples(gain, range, sparse));
    const std::string comment = zthost::ReadAudioFile(path).comment;
    EXPECT_NE(comment.find("--set Gain=2:12"), std::string::npos) << comment;
    EXPECT_NE(comment.find("--set Range=" + envelope), std::string::npos) << comment;
}

TEST(ZthostRender, PcmFormatsClipAndSayHowMuch) {
    TempFiles files;
    const std::string path = files.Path("pcm.wav");
    const Outcome run = Zthost({"render", kModule, "-o", path, "--frames", "2000", "--set", "Sparse=0.1", "--format",
                            "pcm16"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Clipping is a notice on stderr and not a failure: the status above is still 0.
    EXPECT_NE(run.err.find("were clipped in pcm16"), std::string::npos) << run.err;
    const zthost::AudioData audio = zthost::ReadAudioFile(path);
    EXPECT_NE(audio.format_name.find("16 bit"), std::string::npos);
    for (float s : audio.samples) ASSERT_LE(std::fabs(s), 1.0f);
}

// Every error: status 2, a message naming the problem, and no output file.
TEST(ZthostRender, ErrorsNameTheProblemAndLeaveNoFile) {
    TempFiles files;
    const std::string fake = files.Write("fake.ztp", "this is no library");
    const std::string broken = files.Write("broken.wav", "RIFF....WAVEfmt and then nothing");
    const std::string out = files.Path("out.wav");
    const struct {
        // What follows "render -o out" on the command line. The first entry is the library path,
        // which also labels a failure.
        std::vector<std::string> args;
        std::vector<std::string> named;
    } cases[] = {
        {{kModule, "--set", "Volume=3"}, {"unknown pin 'Volume'", "0 Gain, 1 Range, 2 Sparse, 3 Out"}},
        {{"no-such-library.ztp"}, {"no-such-library.ztp", "cannot open"}},
        {{fake}, {fake, "not a loadable plug-in library"}},
        {{kModule, "--module", "1"}, {"no module 1"}},
        {{kModule, "--set", "Range=" + broken}, {broken, "cannot read the envelope file"}},
        {{kModule, "--set", "Range=" + files.Path("missing.wav")}, {"missing.wav", "cannot read the file"}},
        {{kModule, "--set", "Gain=1x"}, {"--set Gain=1x", "'1x' is not a number"}},
        {{kModule, "--plot", "no-such-dir/out.png"}, {"no-such-dir/out.png", "cannot write"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"render", "-o", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = Zthost(args);
        EXPECT_EQ(run.status, 2) << c.args[0];
        for (const std::string& named : c.named)
            EXPECT_NE(run.err.find(named), std::string::npos) << named << " in " << run.err;
        // The cases share one output path, so a file left by one would make later cases fail too;
        // the first failure reported is the one to look at.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.args[0];
    }
    // Kept out of the table because there the output path is always writable; here the output
    // itself is what fails.
    const Outcome unwritable = Zthost({"render", kModule, "-o", "no-such-dir/out.wav", "--frames", "10"});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("no-such-dir/out.wav: cannot write the output file"), std::string::npos)
        << unwritable.err;
}

TEST(ZthostStats, SummaryHistogramAndTheSamplesNotToShip) {
    TempFiles files;
    const std::string path = files.Path("odd.wav");
    {
        // Float format keeps NaN, infinity, the subnormal and values beyond 1 as they are; an
        // integer format could not hold them.
        zthost::WavWriter writer(path, 1, 8000, zthost::SampleFormat::Float, {});
        const float samples[] = {0.0f, 0.5f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(),
                                 1.5f, -0.25f};
        writer.Write(samples, 8);
        writer.Close();
    }
    const Outcome json = Zthost({"stats", path, "--json", "--bins", "4"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json stats = nlohmann::json::parse(json.out);
    EXPECT_EQ(stats["frames"], 8);
    EXPECT_EQ(stats["rate"], 8000);
    const nlohmann::json& channel = stats["channel_stats"][0];
    EXPECT_EQ(channel["nan"], 1);
    EXPECT_EQ(channel["infinite"], 1);
    EXPECT_EQ(channel["subnormal"], 1);
    // The clips are -2 and 1.5; infinity is counted apart from them.
    EXPECT_EQ(channel["clips"], 2);
    // Just the true 0: the subnormal is tiny but not zero.
    EXPECT_EQ(channel["zeros"], 1);
    EXPECT_EQ(channel["peak"], 2.0);
    // The counts fit four bins of width 1 from -2 to 2, the peak on both sides: -2, then -0.25,
    // then 0, 0.5 and the subnormal, then 1.5. They add up to six, since NaN and infinity have no
    // bin.
    EXPECT_EQ(channel["histogram"]["counts"], (std::vector<int64_t>{1, 1, 3, 1}));

    const Outcome text = Zthost({"stats", path});
    ASSERT_EQ(text.status, 0);
    for (const char* fact : {"8 frames", "NaN 1", "infinite 1", "subnormal 1", "clips) 2", "peak 2", "histogram"})
        EXPECT_NE(text.out.find(fact), std::string::npos) << fact << " in " << text.out;

    const Outcome missing = Zthost({"stats", files.Path("none.wav")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("none.wav: cannot read it as audio"), std::string::npos) << missing.err;
}

TEST(ZthostDiff, NullTestPassesWithinTheToleranceOnly) {
    TempFiles files;
    const std::string a = files.Path("a.wav"), b = files.Path("b.wav");
    // last is the third of four samples, so the files written with it can differ at frame 2,
    // counted from 0.
    auto write = [](const std::string& path, float last) {
        zthost::WavWriter writer(path, 1, 48000, zthost::SampleFormat::Float, {});
        const float samples[] = {0.5f, 0.25f, last, 0.0f};
        writer.Write(samples, 4);
        writer.Close();
    };
    write(a, 0.1f);
    write(b, 0.1f + 1e-6f);
    const Outcome strict = Zthost({"diff", a, b});
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.out.find("first differing frame: 2"), std::string::npos) << strict.out;
    // The difference of about 1e-6 is -120 dB relative to 1. A tolerance of -100 dB allows 1e-5
    // and passes; -140 dB allows 1e-7 and fails.
    EXPECT_EQ(Zthost({"diff", a, b, "--tolerance-db", "-100"}).status, 0);
    EXPECT_EQ(Zthost({"diff", a, b, "--tolerance-db", "-140"}).status, 1);
    EXPECT_EQ(Zthost({"diff", a, a}).status, 0);
    // Files of different shapes fail at any tolerance, and the verdict says why.
    const std::string shorter = files.Path("shorter.wav");
    {
        zthost::WavWriter writer(shorter, 1, 48000, zthost::SampleFormat::Float, {});
        // The same two samples that start a.wav, so length is the sole difference between the
        // files.
        const float samples[] = {0.5f, 0.25f};
        writer.Write(samples, 2);
        writer.Close();
    }
    const Outcome lengths = Zthost({"diff", a, shorter, "--tolerance-db", "100"});
    EXPECT_EQ(lengths.status, 1);
    EXPECT_NE(lengths.out.find("result: different: lengths differ: 4 and 2 frames"), std::string::npos)
        << lengths.out;
    // The verdict must not blame the tolerance when the shapes differ.
    EXPECT_EQ(lengths.out.find("beyond the tolerance"), std::string::npos) << lengths.out;
    const Outcome missing = Zthost({"diff", a, files.Path("none.wav")});
    // A file that cannot be read gives 2, which lets a script tell it from a real difference, 1.
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("none.wav"), std::string::npos);
}

}  // namespace
