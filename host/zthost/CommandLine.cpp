/*
 * Turns the argument list into one Command record, or into an exit status when there is nothing to
 * run. Number options pass through validators that rewrite their text into a plain form before
 * CLI11 converts it. ParseCommandLine binds the options to a local Command, lets CLI11 parse, and
 * then checks what depends on several options together, such as a length in seconds at a given
 * rate. The command is handed out only after those checks pass.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cmath>
#include <limits>

#include "NumberText.h"
#include "ZthostError.h"

namespace zthost {
namespace {

std::string RangeText(double max) { return "must be > 0 and at most " + NumberText(max, 10); }

// What a number option was given when it is no number: the empty text of a
// script's unset variable is named as such, anything else quoted.
std::string NotANumber(const std::string& text, const char* expected) {
    if (text.find_first_not_of(" \t") == std::string::npos) return "empty value; expected " + std::string(expected);
    if (IsHexadecimal(text)) return "'" + text + "' is hexadecimal; zthost reads numbers in decimal only";
    return "'" + text + "' is not " + expected;
}

// A whole-number option from min to max. The text is read as a decimal
// number ("48e3" too) and handed on as plain digits, so that an empty value
// is refused instead of read as 0 and "010" is ten, not octal eight.
CLI::Validator WholeNumber(int64_t min, int64_t max) {
    return CLI::Validator(
        [min, max](std::string& text) -> std::string {
            const auto value = ParseNumber(text);
            if (!value) return NotANumber(text, "a whole number");
            // NaN is refused here too, since it is unequal to itself. An infinity equals its own
            // floor and is caught by the range check below.
            if (*value != std::floor(*value)) return text + " is not a whole number";
            if (!(*value >= static_cast<double>(min) && *value <= static_cast<double>(max))) {
                if (min == 1) return text + " is out of range: " + RangeText(static_cast<double>(max));
                return text + " is out of range: must be from " + std::to_string(min) + " to " + std::to_string(max);
            }
            // The range check has already passed, so the cast cannot overflow. "48e3" becomes
            // "48000", which the integer conversion of the option accepts.
            text = std::to_string(static_cast<int64_t>(*value));
            return std::string();
        },
        std::to_string(min) + ".." + std::to_string(max));
}

// A number option: any number, NaN refused when nan_is_refused says why.
// The text is handed on as the shortest text of the same double, which the
// option's conversion reads whatever blanks surrounded it.
CLI::Validator RealNumber(const char* nan_is_refused = nullptr) {
    return CLI::Validator(
        [nan_is_refused](std::string& text) -> std::string {
            const auto value = ParseNumber(text);
            if (!value) return NotANumber(text, "a number");
            // Without a reason given, NaN passes through and the caller has to deal with it, as
            // the check on --seconds does after parsing.
            if (nan_is_refused && std::isnan(*value)) return text + " is not " + nan_is_refused;
            text = DoubleText(*value);
            return std::string();
        },
        "");
}

// Module indices are stored as int32_t; a larger number is refused by the validator with a range
// message instead of failing in the conversion.
constexpr int64_t kMaxModuleIndex = std::numeric_limits<int32_t>::max();

}  // namespace

int64_t RenderOptions::FrameCount() const {
    if (frames) return *frames;
    // Halves round away from zero: 0.5 s at 44101 Hz is 22050.5 and gives 22051 frames. The
    // product must fit in 64 bits, which ParseCommandLine ensures by checking seconds before it
    // calls this.
    return static_cast<int64_t>(std::llround(seconds.value_or(1.0) * rate));
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CLI::App app{"zthost: the command-line host for plug-in modules (Module.ztp): describe, render, "
                 "measure and compare"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("zthost ") + ZTHOST_VERSION);
    Command command;

    CLI::App* info = app.add_subcommand("info", "Describe a module: its texts, flags and every pin");
    info->add_option("library", command.info.library, "The plug-in library (e.g. build/native/Module.ztp)")
        ->required();
    info->add_option("--module", command.info.module, "Module index in the library")
        ->default_val(0)->transform(WholeNumber(0, kMaxModuleIndex));
    info->add_flag("--json", command.info.json, "Print one JSON document");

    // A reference into command, not a copy: the options below write straight into the record that
    // is returned at the end.
    RenderOptions& r = command.render;
    CLI::App* render = app.add_subcommand("render", "Render a module's output to a WAV file");
    render->add_option("library", r.library, "The plug-in library")->required();
    render->add_option("-o,--output", r.output, "The WAV file to write")->required();
    render->add_option("--module", r.module, "Module index in the library")
        ->default_val(0)->transform(WholeNumber(0, kMaxModuleIndex));
    CLI::Option* seconds = render->add_option("--seconds", r.seconds,
                                              "Length in seconds (default 1), > 0 and at most 2^31 frames")
                                  ->transform(RealNumber());
    CLI::Option* frames =
        render->add_option("--frames", r.frames,
                           "Length in frames, at most 2^31; a WAV file holds at most 4 GiB, which is about "
                           "1.07e9 frames per channel in float, 1.43e9 in pcm24 and 2.15e9 in pcm16, and "
                           "longer renders are refused")
            ->transform(WholeNumber(1, kMaxRenderFrames));
    // Giving both is a parse error; otherwise FrameCount would take frames and silently ignore
    // seconds.
    seconds->excludes(frames);
    render->add_option("--rate", r.rate, "Sample rate passed to the module")
        ->default_val(48000)->transform(WholeNumber(1, 1 << 22));
    render->add_option("--block", r.block, "Block size in frames")
        ->default_val(1024)->transform(WholeNumber(1, 1 << 20));
    // One value for each --set, and repeated ones are collected in order. Without the ban on extra
    // arguments, the vector option could swallow the words that follow it as further settings.
    render->add_option("--set", r.settings,
                       "PIN=VALUE: a pin name or index, and a number, a ramp A:B, a keyframe CSV "
                       "(seconds,value) or an audio file as an envelope")
        ->expected(1)->take_all()->allow_extra_args(false);
    // Bound as text and turned into the enum after parsing. The check ignores case but does not
    // rewrite the text, so "PCM24" arrives here as typed.
    std::string format = "float";
    render->add_option("--format", format, "Sample format of the WAV file: float, pcm24 or pcm16")
        ->check(CLI::IsMember({"float", "pcm24", "pcm16"}, CLI::ignore_case))->default_str("float");
    render->add_option("--plot", r.plot, "Also draw waveform and histogram into this PNG");
    render->add_flag("--allow-nonfinite", r.allow_nonfinite,
                     "Let NaN, infinite and out-of-range --set values through (to test a module's "
                     "handling of hostile inputs); refused otherwise");

    CLI::App* stats = app.add_subcommand("stats", "Summary and histogram of an audio file");
    stats->add_option("file", command.stats.file, "The audio file")->required();
    stats->add_flag("--json", command.stats.json, "Print one JSON document");
    stats->add_option("--bins", command.stats.bins, "Histogram bins")->default_val(21)
        ->transform(WholeNumber(1, 10000));

    CLI::App* diff = app.add_subcommand("diff", "Null test: the difference of two audio files");
    diff->add_option("a", command.diff.a, "The first file")->required();
    diff->add_option("b", command.diff.b, "The second file")->required();
    // A NaN tolerance is refused because no difference compares as at most NaN, so the test would
    // fail for reasons the user could not see.
    diff->add_option("--tolerance-db", command.diff.tolerance_db,
                     "Pass when the RMS of the difference is at most this many dB (full scale 1.0); "
                     "default: bit-identical")
        ->transform(RealNumber("a number of dB"));

    ParsedCommandLine parsed;
    // Catches a mistyped command before CLI11 sees it, so the message can list the valid ones. A
    // first argument that starts with a dash, such as --help, goes on to CLI11.
    if (args.size() > 1 && !args[1].empty() && args[1][0] != '-' && !(args[1] == "info" || args[1] == "render" || args[1] == "stats" || args[1] == "diff")) {
        err << "zthost: unknown command '" << args[1] << "'; the commands are info, render, stats and diff\n"
            << "Run with --help for more information.\n";
        parsed.exit_status = kExitError;
        return parsed;
    }
    std::vector<char*> argv;
    std::vector<std::string> copies = args;
    if (copies.empty()) copies.push_back("zthost");
    for (std::string& a : copies) argv.push_back(&a[0]);
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& error) {
        // CLI11 also throws for --help and --version. exit prints the text to the matching stream
        // and returns 0 for those two; its various error codes are folded into kExitError.
        const int status = app.exit(error, out, err);
        parsed.exit_status = status == 0 ? kExitOk : kExitError;
        return parsed;
    }
    // The app requires exactly one subcommand, so after a successful parse one of these branches
    // is taken.
    if (info->parsed()) command.kind = Command::Kind::Info;
    else if (render->parsed()) command.kind = Command::Kind::Render;
    else if (stats->parsed()) command.kind = Command::Kind::Stats;
    else if (diff->parsed()) command.kind = Command::Kind::Diff;
    // Needed for the exact comparisons below: "PCM24" passed the check, but without lowering it
    // would fall through to Float.
    for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    r.format = format == "pcm24" ? SampleFormat::Pcm24 : format == "pcm16" ? SampleFormat::Pcm16 : SampleFormat::Float;
    // Waits until parsing is over because the limit depends on --rate, which may come later in the
    // arguments. At 48000 Hz it is 2147483648 / 48000, about 44739 s. Written as a negated
    // condition so that NaN, for which both comparisons are false, is refused as well. It has to
    // precede FrameCount, whose llround has no defined result for a value out of range.
    if (command.kind == Command::Kind::Render && r.seconds &&
        !(*r.seconds > 0 && *r.seconds * r.rate < static_cast<double>(kMaxRenderFrames))) {
        err << "zthost: --seconds " << NumberText(*r.seconds, 10) << ": "
            << RangeText(static_cast<double>(kMaxRenderFrames) / r.rate) << " (2^31 frames at " << r.rate
            << " Hz)\n";
        parsed.exit_status = kExitError;
        return parsed;
    }
    // Seconds above zero can still round to no frame: 0.00001 s at 48000 Hz is 0.48 and gives 0.
    // Only a given --seconds leads here, as --frames is at least 1 and the default second holds at
    // least one frame, so reading r.seconds is valid.
    if (command.kind == Command::Kind::Render && r.FrameCount() < 1) {
        err << "zthost: --seconds " << DoubleText(*r.seconds) << " is shorter than one frame\n";
        parsed.exit_status = kExitError;
        return parsed;
    }
    // The earlier returns leave command empty, which is how the caller tells that there is nothing
    // to run.
    parsed.command = command;
    return parsed;
}

}  // namespace zthost
