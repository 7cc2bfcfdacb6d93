// Where a pin's values come from: constants, ramps, keyframe CSV files and
// WAV envelopes, sample by sample, and the texts that are refused.
#include <gtest/gtest.h>

#include "AudioFile.h"
#include "PinSource.h"
#include "TempFiles.h"
#include "ZthostError.h"

namespace {

using zthost::PinSource;
using zthost::ZthostError;

// Parses pin value texts and compares the resulting source's values frame by frame with numbers
// worked out by hand. Parse picks the kind from the text, and ValueAt then takes the frame, the
// length of the render in frames and the sample rate, while Fill does the same for a run of
// frames. ErrorOf serves the refusal tests, turning the exception from Parse into its message.
// Files the sources read are created in a TempFiles folder.
std::string ErrorOf(const std::string& text) {
    try {
        PinSource::Parse(text);
    } catch (const ZthostError& error) {
        return error.what();
    }
    return "";
}

TEST(PinSource, NumbersAreConstants) {
    for (const auto& [text, value] : std::vector<std::pair<std::string, double>>{
             {"10", 10.0}, {"-0.5", -0.5}, {"1e-3", 0.001}, {" 7 ", 7.0}, {"0", 0.0}}) {
        const PinSource source = PinSource::Parse(text);
        EXPECT_TRUE(source.IsConstant()) << text;
        // Compared as doubles: constant() keeps the full precision, and only ValueAt narrows to
        // float.
        EXPECT_EQ(source.constant(), value) << text;
        EXPECT_EQ(source.ValueAt(12345, 48000, 48000), static_cast<float>(value)) << text;
    }
    EXPECT_EQ(PinSource::Parse("0.1").Text(), "0.1");
    EXPECT_EQ(PinSource::Parse("10").Text(), "10");
}

TEST(PinSource, RampRunsFromFirstToLastFrameSampleBySample) {
    // Both ends are negative, so the minus after the colon must be read as a sign. Over 1001
    // frames there are 1000 steps of -0.002, which puts frame 500 at -1 - 500 * 0.002 = -2 and the
    // last frame exactly on -3.
    const PinSource ramp = PinSource::Parse("-1:-3");
    ASSERT_EQ(ramp.kind(), PinSource::Kind::Ramp);
    EXPECT_EQ(ramp.ValueAt(0, 1001, 48000), -1.0f);
    EXPECT_EQ(ramp.ValueAt(500, 1001, 48000), -2.0f);
    EXPECT_EQ(ramp.ValueAt(1000, 1001, 48000), -3.0f);
    // With a single frame there are no steps to divide by, and the start value is used.
    EXPECT_EQ(ramp.ValueAt(0, 1, 48000), -1.0f);  // a one-frame render
    EXPECT_EQ(ramp.Text(), "-1:-3");
    // Filling a block gives every sample its own value, as ValueAt does.
    std::vector<float> block(64);
    // Starts in mid-ramp, as a later block of a render would: frame 900 is at -2.8.
    ramp.Fill(900, 64, 1001, 48000, block.data());
    for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], ramp.ValueAt(900 + i, 1001, 48000));
    // Rules out one value held for the whole block; the ramp falls, so the first sample is the
    // larger.
    EXPECT_GT(block[0], block[1]);
}

TEST(PinSource, KeyframesInterpolateAndHoldAtTheEnds) {
    TempFiles files;
    // The header, the comment and the blank line carry no keyframe. Two rows at 1.0 s make a step.
    const std::string path = files.Write("sparse.csv",
                                         "seconds,value\n"
                                         "# a rise, a step, a hold\n"
                                         "0.5, 0\n"
                                         "\n"
                                         "1.0, 1\n"
                                         "1.0, 3\n"
                                         "2.0, 3\n");
    const PinSource source = PinSource::Parse(path);
    ASSERT_EQ(source.kind(), PinSource::Kind::Keyframes);
    // At 1000 Hz a frame is a millisecond, so frame 750 is 0.75 s, halfway between the rows at 0.5
    // s and 1.0 s.
    const double rate = 1000;
    EXPECT_EQ(source.ValueAt(0, 3000, rate), 0.0f);     // before the first row
    EXPECT_EQ(source.ValueAt(750, 3000, rate), 0.5f);   // halfway up
    // Just before the step the rise is still heading for 1, not 3: 0.499 / 0.5 = 0.998.
    EXPECT_EQ(source.ValueAt(999, 3000, rate), 0.998f);
    EXPECT_EQ(source.ValueAt(1000, 3000, rate), 3.0f);  // the step
    EXPECT_EQ(source.ValueAt(2999, 3000, rate), 3.0f);  // after the last row
    EXPECT_EQ(source.Text(), path);
}

TEST(PinSource, AHeaderRowAfterCommentsIsSkippedButNotOneAfterAKeyframe) {
    TempFiles files;
    const std::string commented = files.Write("commented.csv", "# Sparse over the render\n\nseconds,value\n0,0.5\n");
    EXPECT_EQ(PinSource::Parse(commented).ValueAt(0, 10, 48000), 0.5f);
    // Once a keyframe has been read, a header is just a row that is not two numbers.
    const std::string late = files.Write("late.csv", "0,0.5\nseconds,value\n");
    // The error gives the line in the file, counted from 1.
    EXPECT_NE(ErrorOf(late).find(":2: expected a row 'seconds,value', got 'seconds,value'"), std::string::npos);
}

TEST(PinSource, KeyframeFilesWithFaultsAreRefusedWithTheLine) {
    TempFiles files;
    // Time may stand still, as in the step above, but not go back: in the first case 1 follows 2.
    // Line numbers count from 1, and a file with only a header is as useless as one with no rows.
    const struct {
        const char* contents;
        const char* named;
    } cases[] = {
        {"0,1\n2,2\n1,3\n", ":3: time 1 is before"},
        {"0,1\n0.5;2\n", ":2: expected a row 'seconds,value'"},
        {"0,1\n0.5,abc\n", ":2:"},
        {"seconds,value\n", "no 'seconds,value' rows"},
        {"", "no 'seconds,value' rows"},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file.
        const std::string path = files.Write("bad.csv", c.contents);
        EXPECT_NE(ErrorOf(path).find(c.named), std::string::npos) << c.contents << " -> " << ErrorOf(path);
    }
}

TEST(PinSource, EnvelopeFeedsItsFirstChannelSampleBySampleThenHolds) {
    TempFiles files;
    const std::string path = files.Path("range.wav");
    {
        zthost::WavWriter writer(path, 2, 8000, zthost::SampleFormat::Float, {});
        // Interleaved: six floats are three frames of two channels.
        const float frames[] = {0.25f, 9.0f, 5.0f, 9.0f, 10.0f, 9.0f};  // channel 2 is ignored
        writer.Write(frames, 3);
        // Closed before Parse opens the file below.
        writer.Close();
    }
    const PinSource source = PinSource::Parse(path);
    ASSERT_EQ(source.kind(), PinSource::Kind::Envelope);
    std::vector<float> values(5);
    // The file's 8000 Hz is ignored: each render frame takes the next file frame, where resampling
    // to 48000 Hz would spread each over six. After the third frame the last value, 10, holds.
    source.Fill(0, 5, 48000, 48000, values.data());
    EXPECT_EQ(values, (std::vector<float>{0.25f, 5.0f, 10.0f, 10.0f, 10.0f}));
}

TEST(PinSource, RefusesWhatIsNeitherNumberRampNorReadableFile) {
    TempFiles files;
    // This file exists but cannot be decoded, unlike the missing paths in the table.
    const std::string broken = files.Write("broken.wav", "RIFF but not really a wave file");
    const std::string empty_wav = files.Path("empty.wav");
    {
        // Closed without a Write, which leaves a readable WAV of zero frames, so it gets a
        // different message from the broken one.
        zthost::WavWriter writer(empty_wav, 1, 48000, zthost::SampleFormat::Float, {});
        writer.Close();
    }
    const struct {
        // A std::string rather than a literal, because two rows hold paths known only at run time.
        std::string text;
        const char* named;
    } cases[] = {
        {"1x", "'1x' is not a number"},
        {"ten", "'ten' is not a number"},
        {"1:x", "'1:x' is not a ramp"},
        {"1:2:3", "'1:2:3' is not a ramp"},
        {"", "empty value"},
        {"no/such/envelope.wav", "no/such/envelope.wav: cannot read the file"},
        {"missing.csv", "missing.csv: cannot read the file"},
        {broken, "cannot read the envelope file"},
        {empty_wav, "has no samples"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.text);
        EXPECT_NE(error.find(c.named), std::string::npos) << "'" << c.text << "' -> " << error;
    }
}

}  // namespace
