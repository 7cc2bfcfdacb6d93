// Measuring samples: the summary, the histogram and the null test of two
// files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AudioDiff.h"
#include "Histogram.h"
#include "SampleStats.h"

namespace {

using namespace zthost;

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kSubnormal = std::numeric_limits<float>::denorm_min();

TEST(SampleStats, CountsWhatADeveloperMustNotShip) {
    const std::vector<float> samples{0.0f, -0.0f, 0.5f, -3.0f, 2.0f, kNaN, kInf, -kInf, kSubnormal, 1.0f};
    SampleStats stats;
    stats.Add(samples.data(), static_cast<int64_t>(samples.size()));
    EXPECT_EQ(stats.count(), 10);
    EXPECT_EQ(stats.nans(), 1);
    EXPECT_EQ(stats.infinities(), 2);
    EXPECT_EQ(stats.subnormals(), 1);
    EXPECT_EQ(stats.zeros(), 2);
    EXPECT_DOUBLE_EQ(stats.zero_fraction(), 0.2);
    EXPECT_EQ(stats.clips(), 2);  // -3 and 2; exactly 1.0 is no clip
    EXPECT_EQ(stats.peak(), 3.0);
    EXPECT_EQ(stats.min(), -3.0);
    EXPECT_EQ(stats.max(), 2.0);
    // RMS over the seven finite samples.
    EXPECT_NEAR(stats.rms(), std::sqrt((0.25 + 9.0 + 4.0 + 1.0) / 7.0), 1e-12);
}

TEST(SampleStats, NothingOrOnlyNonFiniteSamplesGiveZeros) {
    SampleStats none;
    EXPECT_EQ(none.rms(), 0.0);
    EXPECT_EQ(none.zero_fraction(), 0.0);
    SampleStats nan;
    nan.Add(kNaN);
    EXPECT_EQ(nan.peak(), 0.0);
    EXPECT_EQ(nan.rms(), 0.0);
}

TEST(Histogram, SymmetricBinsOverTheLargestMagnitude) {
    const std::vector<float> samples{-2.0f, -0.1f, 0.0f, 0.1f, 1.0f, 2.0f, kNaN, kInf};
    const Histogram h = Histogram::Of(samples.data(), static_cast<int64_t>(samples.size()), 4);
    EXPECT_EQ(h.low, -2.0);
    EXPECT_EQ(h.high, 2.0);
    EXPECT_EQ(h.counts, (std::vector<int64_t>{1, 1, 2, 2}));  // +2 lands in the last bin
    EXPECT_EQ(h.total(), 6);                                  // NaN and inf left out
    const Histogram wide = Histogram::Of(samples.data(), 2, 4, 1, 10.0);
    EXPECT_EQ(wide.high, 10.0);
    const std::vector<float> silence(5, 0.0f);
    const Histogram quiet = Histogram::Of(silence.data(), 5, 3);
    EXPECT_EQ(quiet.high, 1.0);
    EXPECT_EQ(quiet.counts[1], 5);
    // Text: one line per bin, bars only for counts.
    const std::string text = h.Text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

AudioData Mono(std::vector<float> samples, int rate = 48000) {
    AudioData audio;
    audio.rate = rate;
    audio.channels = 1;
    audio.frames = static_cast<int64_t>(samples.size());
    audio.samples = std::move(samples);
    return audio;
}

TEST(AudioDiff, BitIdenticalOrTheFirstDifferenceAndItsRms) {
    const AudioData a = Mono({0.5f, -0.25f, kNaN, 0.125f});
    EXPECT_TRUE(CompareAudio(a, a).bit_identical());
    EXPECT_TRUE(CompareAudio(a, a).Within(std::nullopt));

    AudioData b = a;
    b.samples[3] = 0.125f + 0.001f;
    const AudioDiff diff = CompareAudio(a, b);
    EXPECT_FALSE(diff.bit_identical());
    EXPECT_EQ(diff.first_differing_frame, 3);
    EXPECT_EQ(diff.samples_differing, 1);
    EXPECT_NEAR(diff.rms_difference, 0.001 / 2.0, 1e-8);  // sqrt(0.001^2 / 4)
    EXPECT_NEAR(diff.rms_difference_db(), -66.02, 0.01);
    EXPECT_FALSE(diff.Within(std::nullopt));
    EXPECT_TRUE(diff.Within(-60.0));
    EXPECT_FALSE(diff.Within(-70.0));
}

TEST(AudioDiff, SignedZerosNaNsAndShapes) {
    // -0 against +0: other bits, no difference in value.
    const AudioDiff zeros = CompareAudio(Mono({0.0f}), Mono({-0.0f}));
    EXPECT_FALSE(zeros.bit_identical());
    EXPECT_EQ(zeros.rms_difference, 0.0);
    EXPECT_TRUE(zeros.Within(-200.0));
    // A NaN against a number is as far apart as can be.
    const AudioDiff nan = CompareAudio(Mono({1.0f, kNaN}), Mono({1.0f, 0.0f}));
    EXPECT_EQ(nan.first_differing_frame, 1);
    EXPECT_TRUE(std::isinf(nan.rms_difference));
    EXPECT_FALSE(nan.Within(100.0));
    // Lengths, rates and channel counts that differ fail at any tolerance.
    EXPECT_FALSE(CompareAudio(Mono({1.0f, 2.0f}), Mono({1.0f})).Within(100.0));
    EXPECT_NE(CompareAudio(Mono({1.0f, 2.0f}), Mono({1.0f})).shape_difference.find("lengths differ"),
              std::string::npos);
    EXPECT_FALSE(CompareAudio(Mono({1.0f}, 48000), Mono({1.0f}, 44100)).Within(100.0));
    // Every difference of shape is named; the channels both have are compared.
    AudioData stereo = Mono({1.0f, 9.0f, 2.0f, 9.0f, 3.0f, 9.0f});
    stereo.channels = 2;
    stereo.frames = 3;
    stereo.rate = 44100;
    const AudioDiff shapes = CompareAudio(Mono({1.0f, 2.5f}), stereo);
    EXPECT_EQ(shapes.shape_difference,
              "lengths differ: 2 and 3 frames; sample rates differ: 48000 and 44100 Hz; channel counts differ: 1 and 2");
    EXPECT_EQ(shapes.frames_compared, 2);
    EXPECT_EQ(shapes.channels_compared, 1);
    EXPECT_EQ(shapes.first_differing_frame, 1);
    EXPECT_FALSE(shapes.Within(100.0));
}

}  // namespace
