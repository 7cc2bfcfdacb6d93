// zthost's command line: the four commands and their options, parsed with
// CLI11 into plain option records.
#ifndef ZTHOST_COMMANDLINE_H
#define ZTHOST_COMMANDLINE_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "AudioFile.h"

namespace zthost {

struct InfoOptions {
    std::string library;
    int32_t module = 0;
    bool json = false;
};

struct RenderOptions {
    std::string library;
    int32_t module = 0;
    std::string output;
    std::optional<double> seconds;  // one of seconds and frames; neither: 1 s
    std::optional<int64_t> frames;
    int32_t rate = 48000;
    int32_t block = 1024;
    std::vector<std::string> settings;  // NAME=VALUE, in the order given
    SampleFormat format = SampleFormat::Float;
    std::string plot;  // empty: no plot
    bool allow_nonfinite = false;  // NaN, infinite, out-of-range --set values let through

    // frames, or seconds (1 by default) times rate, rounded.
    int64_t FrameCount() const;
};

struct StatsOptions {
    std::string file;
    bool json = false;
    int32_t bins = 21;
};

struct DiffOptions {
    std::string a;
    std::string b;
    std::optional<double> tolerance_db;  // none: bit-identical
};

struct Command {
    enum class Kind { None, Info, Render, Stats, Diff } kind = Kind::None;
    InfoOptions info;
    RenderOptions render;
    StatsOptions stats;
    DiffOptions diff;
};

// The longest render zthost accepts, in frames (a WAV file's limit of 4 GiB
// comes first for most formats and channel counts).
constexpr int64_t kMaxRenderFrames = int64_t(1) << 31;

struct ParsedCommandLine {
    std::optional<Command> command;  // none: nothing to run (help, or an error)
    int exit_status = 0;             // 0 for help, 2 for an error
};

// Parses args (args[0] the program name). Help and errors are printed to out
// and err.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zthost

#endif
