// The command line: what each command's options become, and what is refused.
#include <gtest/gtest.h>

#include <sstream>

#include "CommandLine.h"

namespace {

using zthost::Command;
using zthost::ParseCommandLine;
using zthost::ParsedCommandLine;

// Feeds argument lists to ParseCommandLine and checks either the options of the command that comes
// back or, where none does, the exit status. Parse puts a program name in front, as a real
// argument vector has one, and catches the parser's output and error text in string streams
// instead of letting them reach the console. A caller that wants the error text passes a pointer
// for it; the refusal table does so and searches the text for the words that name the problem.
ParsedCommandLine Parse(std::vector<std::string> args, std::string* err_text = nullptr) {
    // args is a copy, so the caller's list, such as a row of the refusal table, stays as it was
    // and can still be printed.
    args.insert(args.begin(), "zthost");
    std::ostringstream out, err;
    ParsedCommandLine parsed = ParseCommandLine(args, out, err);
    if (err_text) *err_text = err.str();
    return parsed;
}

TEST(CommandLine, RenderDefaultsAndSettingsInOrder) {
    const ParsedCommandLine parsed =
        Parse({"render", "Module.ztp", "-o", "a.wav", "--set", "Gain=10", "--set", "sparse=0:1", "--set", "2=4"});
    // ASSERT ends the test here if there is no command; EXPECT would go on and the next lines
    // would read through an empty value.
    ASSERT_TRUE(parsed.command);
    ASSERT_EQ(parsed.command->kind, Command::Kind::Render);
    // A reference into parsed, which therefore has to outlive r.
    const zthost::RenderOptions& r = parsed.command->render;
    EXPECT_EQ(r.library, "Module.ztp");
    EXPECT_EQ(r.output, "a.wav");
    EXPECT_EQ(r.rate, 48000);
    EXPECT_EQ(r.block, 1024);
    EXPECT_EQ(r.module, 0);
    EXPECT_EQ(r.format, zthost::SampleFormat::Float);
    EXPECT_EQ(r.FrameCount(), 48000);  // one second by default
    // The settings stay raw text in the order given: neither the pin name, the index 2 nor the
    // ramp 0:1 is looked at here. That is left to ResolvePinSettings, which has the module's pins
    // to compare with.
    EXPECT_EQ(r.settings, (std::vector<std::string>{"Gain=10", "sparse=0:1", "2=4"}));
    EXPECT_TRUE(r.plot.empty());
}

TEST(CommandLine, RenderLengthRateBlockFormatAndPlot) {
    // The format is given in capitals on purpose, to show that its case does not matter.
    const ParsedCommandLine parsed = Parse({"render", "M.ztp", "--output", "b.wav", "--seconds", "0.5", "--rate",
                                            "44100", "--block", "64", "--format", "PCM16", "--plot", "b.png",
                                            "--module", "0"});
    ASSERT_TRUE(parsed.command);
    const zthost::RenderOptions& r = parsed.command->render;
    // The length follows from both options: 0.5 s * 44100 Hz = 22050 frames.
    EXPECT_EQ(r.FrameCount(), 22050);
    EXPECT_EQ(r.block, 64);
    EXPECT_EQ(r.format, zthost::SampleFormat::Pcm16);
    EXPECT_EQ(r.plot, "b.png");
    // A count given with --frames is taken as it is, with no rate involved.
    EXPECT_EQ(Parse({"render", "M.ztp", "-o", "c.wav", "--frames", "7"}).command->render.FrameCount(), 7);
}

TEST(CommandLine, OtherCommands) {
    const ParsedCommandLine info = Parse({"info", "M.ztp", "--json", "--module", "2"});
    ASSERT_TRUE(info.command);
    EXPECT_EQ(info.command->kind, Command::Kind::Info);
    EXPECT_TRUE(info.command->info.json);
    EXPECT_EQ(info.command->info.module, 2);

    const ParsedCommandLine stats = Parse({"stats", "a.wav", "--json"});
    ASSERT_TRUE(stats.command);
    EXPECT_EQ(stats.command->kind, Command::Kind::Stats);
    EXPECT_EQ(stats.command->stats.file, "a.wav");

    const ParsedCommandLine strict = Parse({"diff", "a.wav", "b.wav"});
    ASSERT_TRUE(strict.command);
    // Without the option the tolerance is absent, not 0 dB. AudioDiff::Within treats an absent
    // tolerance as a demand for identical bits, so the two must stay distinct.
    EXPECT_FALSE(strict.command->diff.tolerance_db);
    // The value starts with a minus sign and must still be read as the option's value, not as
    // another option.
    const ParsedCommandLine loose = Parse({"diff", "a.wav", "b.wav", "--tolerance-db", "-120"});
    ASSERT_TRUE(loose.command);
    EXPECT_EQ(loose.command->diff.tolerance_db.value(), -120.0);
}

// An empty command alone does not mean failure: the exit status tells help and version (0) from a
// refusal (2).
TEST(CommandLine, HelpAndVersionAreNoErrors) {
    const ParsedCommandLine help = Parse({"--help"});
    EXPECT_FALSE(help.command);
    EXPECT_EQ(help.exit_status, 0);
    const ParsedCommandLine version = Parse({"--version"});
    EXPECT_FALSE(version.command);
    EXPECT_EQ(version.exit_status, 0);
}

// Every refusal: no command, exit status 2 and a message naming the problem.
TEST(CommandLine, Refusals) {
    // The limits in the rows belong together: at most 2147483648 frames, which is 44739.24 s at
    // 48000 Hz and 22369.62 s at 96000 Hz. So 30000 s is refused at 96000 Hz, though it would fit
    // at the default rate. At the other end, 1e-9 s is 0.000048 of a frame, hence a message of its
    // own.
    const struct {
        std::vector<std::string> args;
        // A fragment that must occur somewhere in the error text; the rest of the wording is free
        // to change.
        const char* named;
    } cases[] = {
        {{}, "subcommand"},
        {{"play", "M.ztp"}, "play"},
        {{"render", "M.ztp"}, "--output"},
        {{"render", "-o", "a.wav"}, "library"},
        {{"render", "M.ztp", "-o", "a.wav", "--rate", "abc"}, "abc"},
        {{"render", "M.ztp", "-o", "a.wav", "--rate", "0"}, "--rate"},
        {{"render", "M.ztp", "-o", "a.wav", "--block", "0"}, "--block"},
        {{"render", "M.ztp", "-o", "a.wav", "--block", "2.5"}, "2.5"},
        {{"render", "M.ztp", "-o", "a.wav", "--seconds", "-1"}, "--seconds"},
        {{"render", "M.ztp", "-o", "a.wav", "--seconds", "1e-9"}, "shorter than one frame"},
        {{"render", "M.ztp", "-o", "a.wav", "--seconds", "1e12"}, "--seconds 1e+12: must be > 0 and at most 44739.24"},
        {{"render", "M.ztp", "-o", "a.wav", "--seconds", "0"}, "--seconds 0: must be > 0 and at most 44739.24"},
        {{"render", "M.ztp", "-o", "a.wav", "--seconds", "nan"}, "--seconds nan: must be > 0"},
        {{"render", "M.ztp", "-o", "a.wav", "--rate", "96000", "--seconds", "30000"}, "at most 22369.62"},
        {{"render", "M.ztp", "-o", "a.wav", "--frames", "2147483649"}, "must be > 0 and at most 2147483648"},
        {{"render", "M.ztp", "-o", "a.wav", "--frames", "0"}, "--frames"},
        {{"render", "M.ztp", "-o", "a.wav", "--seconds", "1", "--frames", "10"}, "excludes"},
        {{"render", "M.ztp", "-o", "a.wav", "--format", "mp3"}, "mp3"},
        {{"render", "M.ztp", "-o", "a.wav", "--set"}, "--set"},
        {{"diff", "a.wav"}, "b"},
        {{"diff", "a.wav", "b.wav", "--tolerance-db", "loud"}, "loud"},
        {{"diff", "a.wav", "b.wav", "--tolerance-db", "nan"}, "nan is not a number of dB"},
        {{"stats", "a.wav", "--bins", "0"}, "must be > 0 and at most 10000"},
        {{"info", "M.ztp", "--module", "x"}, "x"},
    };
    for (const auto& c : cases) {
        std::string err;
        const ParsedCommandLine parsed = Parse(c.args, &err);
        // Only for failure messages, to show which row of the table went wrong.
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        EXPECT_FALSE(parsed.command) << joined;
        EXPECT_EQ(parsed.exit_status, 2) << joined;
        EXPECT_NE(err.find(c.named), std::string::npos) << joined << "\n" << err;
    }
}

}  // namespace
