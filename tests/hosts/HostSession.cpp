/*
 * Runs a plug-in from the command line through HostedFormat and HostedInstance: it lists what a
 * file holds, renders to a float WAV, or feeds in bad input and judges the outcome. HostMain
 * parses the arguments into one Plan, opens the file and returns the result of Scan, Render or
 * Bad. Render prepares its instance before activating it, then cuts the timeline into blocks and
 * keeps its own record of the parameter values beside the audio. Bad makes a fresh instance and
 * runs a single named row on it.
 */
#include "HostSession.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>

#include "FloatWav.h"

namespace hosts {

namespace {

// kUsage is for a command line that makes no sense, a parameter the plug-in does not have
// included; kFailed is for trouble with the plug-in, the locale or a file.
constexpr int kDone = 0, kFailed = 1, kUsage = 2;

struct Change {  // a parameter change at a rendered frame
    int64_t frame;
    std::string param;
    double value;
    bool to_default;  // the plug-in's own default (value unused)
};
struct TransportChange {  // from frame on: rolling from pos, or stopped (pos < 0)
    int64_t frame;
    int64_t pos;
};

// What the command line asked for, with the values used where it says nothing: one second at 48000
// Hz in blocks of 512. An empty string means that the option was not given.
struct Plan {
    std::string file, out;
    size_t plugin = 0;
    double rate = 48000;
    int64_t frames = 48000;
    uint32_t block = 512;
    std::vector<Change> sets;  // frame unused
    std::vector<Change> changes;
    std::vector<TransportChange> transport;
    uint32_t max_block = 0;  // told at activation; 0: the block
    bool steady_timeline = false, print_params = false, float_normalised = false;
    // The frame at which a new instance takes over; -1 for no reload.
    int64_t reload = -1;
    // A refused load_state ends the render; a refused try_state is reported and the render goes
    // on.
    std::string load_state, try_state, save_state, controls_file, preset, locale;
    // The parameters recorded into controls_file, one channel each in this order.
    std::vector<std::string> controls;
    // bad: a parameter's documented range where it is wider than the declared one
    std::vector<std::pair<std::string, std::pair<double, double>>> ranges;
};

// The whole text has to be a number: "0.5" passes, "0.5f" and "" do not. strtod follows the
// locale, but HostMain calls setlocale only after the arguments are parsed, so --locale does not
// change how they read.
bool ToNumber(const std::string& text, double& value) {
    if (text == "nan") { value = std::numeric_limits<double>::quiet_NaN(); return true; }
    if (text == "inf") { value = std::numeric_limits<double>::infinity(); return true; }
    if (text == "-inf") { value = -std::numeric_limits<double>::infinity(); return true; }
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0';
}
// Base 10 only, so "0x10" stops at the x and fails. As in ToNumber, value may be overwritten even
// when the answer is false.
bool ToInteger(const std::string& text, int64_t& value) {
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0';
}
// Keeps empty parts and gives at least one: "a::b" becomes "a", "" and "b", and "" becomes a
// single empty part. Callers rely on this when they compare the number of parts.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}
// V of a --set or --event: a number, or "default".
bool ToTarget(const std::string& text, double& value, bool& to_default) {
    // On "default" the number is left as the caller had it, so the flag has to be looked at before
    // the value.
    to_default = text == "default";
    return to_default || ToNumber(text, value);
}
// "P=V" into param and value.
bool ParamValue(const std::string& text, std::string& param, std::string& value) {
    // The first = divides, so the value may hold another. An empty name is refused here; an empty
    // value passes and is left to the number parsing.
    const size_t at = text.find('=');
    if (at == std::string::npos || at == 0) return false;
    param = text.substr(0, at);
    value = text.substr(at + 1);
    return true;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    // Binary mode, or Windows would translate line ends inside a state.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Written beside path first, so that a failed write leaves an older file there as it was.
    const std::string temporary = path + ".partial";
    {
        // In a scope of its own, so that the stream is closed before the rename; Windows does not
        // rename an open file.
        std::ofstream out(temporary, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::remove(path.c_str());
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// A parameter by id or by name (case-insensitive); null when none is.
const ParamInfo* FindParam(const std::vector<ParamInfo>& params, const std::string& key) {
    // A key that reads as an integer is tried as an id first and as a name only when no id
    // matches. The result points into params, so it lasts no longer than that vector.
    int64_t id = -1;
    if (ToInteger(key, id)) {
        for (const ParamInfo& param : params) {
            // Compared in 64 bits, so that a key of -1 cannot wrap round to the largest id.
            if (static_cast<int64_t>(param.id) == id) return &param;
        }
    }
    for (const ParamInfo& param : params) {
        // The sizes have to match first, since std::equal reads key.size() characters of the name.
        // The casts are needed because tolower is undefined for a negative char.
        if (param.name.size() == key.size() &&
            std::equal(key.begin(), key.end(), param.name.begin(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                   std::tolower(static_cast<unsigned char>(b)); })) {
            return &param;
        }
    }
    return nullptr;
}

int Scan(HostedFormat& format) {
    const std::vector<PluginInfo> plugins = format.Plugins();
    if (plugins.empty()) {
        std::fprintf(stderr, "the file holds no plug-in\n");
        return kFailed;
    }
    for (size_t i = 0; i < plugins.size(); ++i) {
        // The name goes last on each line, after the fixed columns, so that a name with spaces can
        // still be read back.
        std::printf("plugin %zu %s %s\n", i, plugins[i].id.c_str(), plugins[i].name.c_str());
        // Made only to be asked for its outputs and parameters; it is destroyed before the next
        // one is made.
        std::unique_ptr<HostedInstance> instance = format.Create(i);
        if (!instance) {
            std::fprintf(stderr, "plug-in %zu could not be made\n", i);
            return kFailed;
        }
        std::printf("output %d\n", instance->OutputChannels());
        for (const ParamInfo& param : instance->Params()) {
            // Nine significant digits are enough to give any float back exactly.
            std::printf("param %u %.9g %.9g %.9g %s\n", param.id, param.min, param.max, param.def, param.name.c_str());
        }
    }
    for (const PresetInfo& preset : format.Presets()) {
        std::string plugins;
        // Joins the ids with commas, as in "a,b". A preset that names no plug-in prints "-", which
        // keeps the columns in place.
        for (const std::string& id : preset.plugins) plugins += (plugins.empty() ? "" : ",") + id;
        std::printf("preset %s %s %s\n", preset.key.c_str(), plugins.empty() ? "-" : plugins.c_str(), preset.name.c_str());
    }
    return kDone;
}

// Every parameter named in the plan is looked up before Activate, so an unknown one ends the run
// before any audio is made. Output files are written only after the whole render has succeeded.
int Render(HostedFormat& format, const Plan& plan) {
    std::unique_ptr<HostedInstance> instance = format.Create(plan.plugin);
    if (!instance) {
        std::fprintf(stderr, "plug-in %zu could not be made\n", plan.plugin);
        return kFailed;
    }
    // Asked of the instance before any state or value goes in; the reload below does the same for
    // its new instance.
    if (plan.float_normalised) instance->KeepNormalisedInFloat();
    const std::vector<ParamInfo> params = instance->Params();
    const int channels = instance->OutputChannels();
    // The pointers handed out stay good for the whole render, as params is const and outlives
    // them.
    auto lookup = [&](const std::string& key) -> const ParamInfo* {
        const ParamInfo* param = FindParam(params, key);
        if (!param) std::fprintf(stderr, "no parameter %s\n", key.c_str());
        return param;
    };
    // The plain values as the host sent them, per frame, for --controls.
    std::map<uint32_t, double> current;
    // The starting point for a fresh instance. A state or a preset replaces these with what the
    // instance reads back, a set or an event with the value sent.
    for (const ParamInfo& param : params) current[param.id] = param.def;

    // Both files take the same steps, load_state first, and the address of path tells which one it
    // is. A file that cannot be read ends the run in either case; only the plug-in's refusal of
    // try_state is forgiven.
    for (const std::string* path : {&plan.load_state, &plan.try_state}) {
        if (path->empty()) continue;
        std::vector<uint8_t> bytes;
        if (!ReadFile(*path, bytes)) {
            std::fprintf(stderr, "cannot read %s\n", path->c_str());
            return kFailed;
        }
        if (!instance->LoadState(bytes)) {
            std::fprintf(stderr, "the plug-in refused the state in %s%s\n", path->c_str(),
                         path == &plan.try_state ? "; going on" : "");
            if (path == &plan.load_state) return kFailed;
        }
        // Reached after a refused try_state too, so the record follows what the instance holds
        // then, whatever the refusal left.
        for (const ParamInfo& param : params) current[param.id] = instance->ParamValue(param.id);
    }
    if (!plan.preset.empty()) {
        if (!instance->LoadPreset(plan.preset)) {
            std::fprintf(stderr, "the plug-in refused the preset %s\n", plan.preset.c_str());
            return kFailed;
        }
        for (const ParamInfo& param : params) current[param.id] = instance->ParamValue(param.id);
    }
    // After the states and the preset, so that a --set has the last word over both.
    for (const Change& set : plan.sets) {
        const ParamInfo* param = lookup(set.param);
        if (!param) return kUsage;
        if (!(set.to_default ? instance->SetParamToDefault(param->id) : instance->SetParam(param->id, set.value))) {
            std::fprintf(stderr, "the plug-in refused %s = %g\n", set.param.c_str(), set.value);
            return kFailed;
        }
        current[param->id] = set.to_default ? param->def : set.value;
    }
    // The frame here counts from the start of the render. The offset inside event stays 0 until
    // the block it falls into is known.
    struct Event {
        int64_t frame;
        ParamEvent event;
    };
    std::vector<Event> events;
    for (const Change& change : plan.changes) {
        const ParamInfo* param = lookup(change.param);
        if (!param) return kUsage;
        // For a default the declared value goes along with the flag, since the recording below
        // looks at the value alone.
        events.push_back({change.frame, {0, param->id, change.to_default ? param->def : change.value, change.to_default}});
    }
    // Stable, so changes at one frame keep the order of the command line, and the later one is
    // what the recording ends up with.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    std::vector<const ParamInfo*> recorded;
    for (const std::string& key : plan.controls) {
        const ParamInfo* param = lookup(key);
        if (!param) return kUsage;
        recorded.push_back(param);
    }
    // A copy, because the plan is const and the options may come in any order.
    std::vector<TransportChange> transport = plan.transport;
    std::stable_sort(transport.begin(), transport.end(),
                     [](const TransportChange& a, const TransportChange& b) { return a.frame < b.frame; });

    // What the plug-in is told, which can be more than it gets: --block 64 with --max-block 512
    // announces 512 and hands over at most 64 frames a call.
    const uint32_t max_block = plan.max_block ? plan.max_block : plan.block;
    if (!instance->Activate(plan.rate, max_block)) {
        std::fprintf(stderr, "the plug-in refused to activate at %g Hz\n", plan.rate);
        return kFailed;
    }
    // Full length from the start, so the vectors never move and each block can be rendered
    // straight into its place.
    std::vector<std::vector<float>> out(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(plan.frames)));
    std::vector<std::vector<float>> control_out(recorded.size(), std::vector<float>(static_cast<size_t>(plan.frames)));
    std::vector<float*> pointers(static_cast<size_t>(channels));
    Transport state;
    state.present = true;
    state.song_position = !plan.steady_timeline;
    size_t next_event = 0, next_transport = 0;
    int64_t steady = 0;
    // No step in the header: blocks differ in length, so frame moves to the block's end at the
    // bottom.
    for (int64_t frame = 0; frame < plan.frames;) {
        // Takes every change that is due by now, those given a negative frame included. With
        // several at one frame the last one given decides whether the transport rolls.
        while (next_transport < transport.size() && transport[next_transport].frame <= frame) {
            const TransportChange& change = transport[next_transport++];
            state.playing = change.pos >= 0;
            // A stop leaves the position where it stood.
            if (change.pos >= 0) state.frame = change.pos;
        }
        // The equality holds only at the start of a block, which is why the block before it is cut
        // at plan.reload. A reload at or past the last frame never comes.
        if (plan.reload >= 0 && frame == plan.reload) {
            std::vector<uint8_t> bytes;
            if (!instance->SaveState(bytes)) {
                std::fprintf(stderr, "the plug-in gave no state\n");
                return kFailed;
            }
            instance->Deactivate();
            // The new instance is made before the assignment destroys the old one, so for a moment
            // both exist.
            instance = format.Create(plan.plugin);
            if (instance && plan.float_normalised) instance->KeepNormalisedInFloat();
            // The same order as at the start: the state goes in first, then the activation, with
            // the same rate and block bound.
            if (!instance || !instance->LoadState(bytes) || !instance->Activate(plan.rate, max_block)) {
                std::fprintf(stderr, "the new instance did not take the state\n");
                return kFailed;
            }
            // The count belongs to the instance and starts over, while the transport's position
            // runs on.
            steady = 0;
        }
        // The block ends where the next transport change or the reload starts.
        int64_t end = std::min<int64_t>(frame + plan.block, plan.frames);
        // With blocks of 512 and a change at 700, the blocks are 0 to 512, 512 to 700 and 700 to
        // 1212. The max keeps a block at least one frame long, without which the loop would stand
        // still.
        if (next_transport < transport.size()) end = std::min(end, std::max(frame + 1, transport[next_transport].frame));
        if (plan.reload > frame) end = std::min(end, plan.reload);
        const uint32_t count = static_cast<uint32_t>(end - frame);
        std::vector<ParamEvent> block_events;
        // Events do not cut a block; they travel with an offset. One at frame 700 in the block
        // that starts at 512 gets offset 188, and one before frame 0 gets offset 0 in the first
        // block. Those at or past plan.frames are not sent.
        for (; next_event < events.size() && events[next_event].frame < end; ++next_event) {
            ParamEvent event = events[next_event].event;
            event.offset = static_cast<uint32_t>(std::max<int64_t>(0, events[next_event].frame - frame));
            block_events.push_back(event);
        }
        size_t applied = 0;
        // Walks the block frame by frame, so a recorded value steps at the very frame of its
        // event. It is the value as sent, not what the plug-in made of it.
        for (uint32_t i = 0; i < count; ++i) {
            for (; applied < block_events.size() && block_events[applied].offset <= i; ++applied) {
                current[block_events[applied].id] = block_events[applied].value;
            }
            for (size_t r = 0; r < recorded.size(); ++r) {
                control_out[r][static_cast<size_t>(frame + i)] = static_cast<float>(current[recorded[r]->id]);
            }
        }
        // Each pointer starts at this block's first frame within the full-length output.
        for (int c = 0; c < channels; ++c) pointers[static_cast<size_t>(c)] = out[static_cast<size_t>(c)].data() + frame;
        // With --steady-timeline the steady count carries the transport's position, and
        // song_position is off. Otherwise it counts the frames this instance has rendered, rolling
        // or not.
        state.steady_frame = plan.steady_timeline ? state.frame : steady;
        if (!instance->Process(pointers.data(), count, block_events, state)) {
            std::fprintf(stderr, "the plug-in failed to process at frame %lld\n", static_cast<long long>(frame));
            return kFailed;
        }
        // The position moves on only while the transport rolls; the steady count moves on
        // regardless.
        if (state.playing) state.frame += count;
        steady += count;
        frame = end;
    }
    if (plan.print_params) {
        // Asks the instance itself rather than the record in current, so this shows what the
        // plug-in holds at the end.
        for (const ParamInfo& param : params) std::printf("param %s %.9g\n", param.name.c_str(), instance->ParamValue(param.id));
    }
    std::vector<uint8_t> saved;
    // Taken while the instance is still active, though the file is written last, after the audio.
    if (!plan.save_state.empty() && !instance->SaveState(saved)) {
        std::fprintf(stderr, "the plug-in gave no state\n");
        return kFailed;
    }
    instance->Deactivate();
    // Destroyed before any file is written, so a crash on the way out leaves no output from this
    // run.
    instance.reset();
    // A rate no WAV can say (0, for the bad rows' sake) is written as 48000.
    const uint32_t rate = plan.rate >= 1 && plan.rate <= 4294967295.0 ? static_cast<uint32_t>(plan.rate) : 48000;
    if (!WriteFloatWav(plan.out, out, rate)) {
        std::fprintf(stderr, "cannot write %s\n", plan.out.c_str());
        return kFailed;
    }
    if (!plan.controls_file.empty() && !WriteFloatWav(plan.controls_file, control_out, rate)) {
        std::fprintf(stderr, "cannot write %s\n", plan.controls_file.c_str());
        return kFailed;
    }
    if (!plan.save_state.empty() && !WriteFile(plan.save_state, saved)) {
        std::fprintf(stderr, "cannot write %s\n", plan.save_state.c_str());
        return kFailed;
    }
    return kDone;
}

// ---- the bad-input rows -------------------------------------------------

constexpr uint32_t kBadBlock = 256;

// False for NaN and for both infinities; an empty buffer passes.
bool AllFinite(const std::vector<float>& samples) {
    for (float x : samples) {
        if (!std::isfinite(x)) return false;
    }
    return true;
}
// Minus zero counts as silence, since it compares equal to 0. NaN does not, as it is unequal to
// everything.
bool AllSilent(const std::vector<std::vector<float>>& buffers) {
    for (const auto& buffer : buffers) {
        for (float x : buffer) {
            if (x != 0.0f) return false;
        }
    }
    return true;
}

// Every parameter takes NaN, the infinities and values far outside its range
// as events mid-render: the render survives, its samples are finite, and
// every parameter then reads a value within its range.
int BadParamValues(HostedInstance& instance, const std::vector<std::vector<float>>& buffers, std::vector<float*>& outs,
                   const Plan& plan) {
    // A copy, because --range replaces the bounds in it. Only the final check uses the bounds; the
    // values sent are the same with or without them.
    std::vector<ParamInfo> params = instance.Params();
    for (const auto& range : plan.ranges) {
        for (ParamInfo& param : params) {
            // Comparing addresses picks the one parameter FindParam settles on, so ids and names
            // work here as elsewhere. A key that matches nothing changes nothing.
            if (&param == FindParam(params, range.first)) {
                param.min = range.second.first;
                param.max = range.second.second;
            }
        }
    }
    if (!instance.Activate(48000, kBadBlock)) return kFailed;
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e30, -1e30};
    for (double value : bad) {
        std::vector<ParamEvent> events;
        // Every parameter gets the same value at the first frame of one block.
        for (const ParamInfo& param : params) events.push_back({0, param.id, value});
        Transport transport;
        if (!instance.Process(outs.data(), kBadBlock, events, transport)) return kFailed;
        // A second block without events, so the samples looked at below come from a plug-in that
        // has already taken the values in.
        if (!instance.Process(outs.data(), kBadBlock, {}, transport)) return kFailed;
        for (const auto& buffer : buffers) {
            if (!AllFinite(buffer)) {
                std::printf("non-finite samples after every parameter at %g\n", value);
                return kFailed;
            }
        }
        for (const ParamInfo& param : params) {
            const double now = instance.ParamValue(param.id);
            // Put as a negation so that a reading of NaN fails: each comparison with NaN is false,
            // and the plain test turned round would let it through.
            if (!(now >= param.min && now <= param.max)) {
                std::printf("parameter %s reads %g after %g, outside [%g, %g]\n", param.name.c_str(), now, value,
                            param.min, param.max);
                return kFailed;
            }
        }
    }
    instance.Deactivate();
    std::printf("every value kept within range, the samples finite\n");
    return kDone;
}

// A state that is no state of this plug-in is refused (unless it may be
// taken as no change), and every parameter keeps its default (the value a
// fresh instance reads).
int BadState(HostedInstance& instance, const std::vector<uint8_t>& blob, const char* what, bool must_refuse = true) {
    const std::vector<ParamInfo> params = instance.Params();
    std::vector<double> defaults;
    // Read from the instance, not from param.def, so a plug-in whose reading differs slightly from
    // its declared default is not blamed on the load.
    for (const ParamInfo& param : params) defaults.push_back(instance.ParamValue(param.id));
    const bool taken = instance.LoadState(blob);
    for (size_t i = 0; i < params.size(); ++i) {
        const double now = instance.ParamValue(params[i].id);
        // Exact, with no tolerance, and a reading of NaN fails here as well.
        if (!(now == defaults[i])) {
            std::printf("%s: parameter %s reads %.9g, not its default %.9g\n", what, params[i].name.c_str(), now,
                        defaults[i]);
            return kFailed;
        }
    }
    std::printf("%s %s, the defaults kept\n", what, taken ? "taken" : "refused");
    // By now the defaults are known to have held, so only a blob that was taken where it had to be
    // refused still counts as a failure.
    return taken && must_refuse ? kFailed : kDone;
}

// The instance starts out not activated; the rows that need a rate activate it themselves. A row
// that is not known falls through to the end and gives kUsage.
int Bad(HostedFormat& format, const std::string& row, const Plan& plan) {
    const size_t plugin = plan.plugin;
    std::unique_ptr<HostedInstance> instance = format.Create(plugin);
    if (!instance) return kFailed;
    // At least one buffer even when the plug-in reports no outputs, because several rows look at
    // buffers[0].
    const int channels = std::max(instance->OutputChannels(), 1);
    // Filled with 7, which is not silence, so a Process that reports success but writes nothing is
    // caught by AllSilent.
    std::vector<std::vector<float>> buffers(static_cast<size_t>(channels), std::vector<float>(kBadBlock, 7.0f));
    std::vector<float*> outs;
    for (auto& buffer : buffers) outs.push_back(buffer.data());
    Transport transport;
    if (row == "param_values") return BadParamValues(*instance, buffers, outs, plan);
    if (row == "corrupt_state") {
        std::vector<uint8_t> blob(300);
        // The same bytes on every run: 7, 158, 53, 204 and so on, each sum cut to its low eight
        // bits. As 151 is odd, the first 256 bytes take every value once.
        for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<uint8_t>(i * 151 + 7);
        return BadState(*instance, blob, "a corrupt state");
    }
    if (row == "truncated_state") {
        std::vector<uint8_t> whole;
        std::unique_ptr<HostedInstance> other = format.Create(plugin);
        // Half of a real state, saved by a second instance with its first parameter moved to its
        // maximum, so that a state read in part can show up against the defaults.
        if (!other || !other->SetParam(other->Params().at(0).id, other->Params().at(0).max) || !other->SaveState(whole)) {
            return kFailed;
        }
        whole.resize(whole.size() / 2);
        return BadState(*instance, whole, "half a state");
    }
    if (row == "foreign_state") {
        const char foreign[] = "<?xml version=\"1.0\"?><preset plugin=\"another.vendor.reverb\" size=\"0.8\"/>";
        // One less than sizeof, to leave out the string's closing zero byte.
        return BadState(*instance, std::vector<uint8_t>(foreign, foreign + sizeof foreign - 1), "a foreign state");
    }
    // No bytes at all: taken as no change, or refused; the defaults kept either way.
    if (row == "empty_state") return BadState(*instance, {}, "an empty state", false);
    // Processed before activation, the buffers hold silence (the plug-in has
    // no rate to render at yet); or the block is refused.
    if (row == "process_before_activate") {
        const bool processed = instance->Process(outs.data(), kBadBlock, {}, transport);
        std::printf("process before activate: %s\n", processed ? "processed" : "refused");
        // A refused block passes as it is; the buffers are looked at only when the plug-in says it
        // processed.
        if (processed && !AllSilent(buffers)) {
            std::printf("process before activate wrote something other than silence\n");
            return kFailed;
        }
        return kDone;
    }
    // A rate of 0 is taken (finite samples) or refused; a host that
    // processes after the refusal gets silence.
    if (row == "rate_zero") {
        const bool active = instance->Activate(0, kBadBlock);
        const bool processed = instance->Process(outs.data(), kBadBlock, {}, transport);
        // The demand depends on Activate: once the rate is taken, finite samples in the first
        // channel will do, but after a refusal every channel has to be silent. A refused Process
        // passes in both cases.
        if (processed && !(active ? AllFinite(buffers[0]) : AllSilent(buffers))) {
            std::printf("a rate of 0: %s\n", active ? "non-finite samples" : "not silent after the refusal");
            return kFailed;
        }
        // Called after a refused Activate too, so an instance has to put up with that.
        instance->Deactivate();
        std::printf("a rate of 0: %s\n", active ? "activated, survived" : "refused, silent after");
        return kDone;
    }
    if (row == "null_buffer") {
        if (!instance->Activate(48000, kBadBlock)) return kFailed;
        // Two kinds of null are tried: an array whose channel pointers are null, and then no array
        // at all. The answers to those calls are not looked at; the ordinary block after them
        // decides the row.
        std::vector<float*> nulls(outs.size(), nullptr);
        instance->Process(nulls.data(), kBadBlock, {}, transport);
        instance->Process(nullptr, kBadBlock, {}, transport);
        const bool after = instance->Process(outs.data(), kBadBlock, {}, transport);
        instance->Deactivate();
        std::printf("null buffers survived; a whole block after: %s\n", after ? "processed" : "refused");
        return after && AllFinite(buffers[0]) ? kDone : kFailed;
    }
    // Time signatures a host may send, sensible or not (0 beats, a beat of
    // 0, bars shorter than a quarter, negative), with the transport rolling,
    // in an empty block (a host's parameter flush) and a whole one:
    // survived, the samples finite.
    if (row == "odd_time_signature") {
        if (!instance->Activate(48000, kBadBlock)) return kFailed;
        const int32_t signatures[][2] = {{0, 0}, {0, 4}, {1, 8}, {3, 16}, {7, 0}, {-3, 4}, {4, -4}};
        transport.present = transport.playing = true;
        // Two seconds in at 48000 Hz, so the position is not zero when the signatures come.
        transport.frame = 96000;
        for (const auto& signature : signatures) {
            transport.time_sig_num = signature[0];
            transport.time_sig_denom = signature[1];
            // No frames are asked for, but the plug-in still sees the new signature and the
            // rolling transport.
            instance->Process(outs.data(), 0, {}, transport);
            // A block the plug-in refuses counts as survived; samples are checked only when it
            // processed.
            if (instance->Process(outs.data(), kBadBlock, {}, transport) && !AllFinite(buffers[0])) {
                std::printf("a time signature of %d/%d: non-finite samples\n", signature[0], signature[1]);
                return kFailed;
            }
            // Only the whole block moves the position, since the empty one takes no time.
            transport.frame += kBadBlock;
        }
        instance->Deactivate();
        std::printf("every time signature survived\n");
        return kDone;
    }
    std::fprintf(stderr, "unknown row %s\n", row.c_str());
    return kUsage;
}

// Returns kUsage, so that a caller can print the text and leave in one statement.
int Usage() {
    std::fprintf(stderr,
                 "usage: HOST scan FILE\n"
                 "       HOST render FILE OUT.wav [--plugin N] [--rate R] [--frames N] [--block B] [--set P=V]...\n"
                 "            [--event F:P=V]... [--ramp F0:F1:P=V0:V1]... [--play F:POS]... [--stop F]...\n"
                 "            [--steady-timeline] [--max-block M] [--reload F] [--load-state FILE] [--try-state FILE]\n"
                 "            [--save-state FILE] [--controls FILE.wav:P,P,...] [--print-params] [--float-normalised]\n"
                 "            [--preset KEY]\n"
                 "       (each command also takes --locale NAME)\n"
                 "       HOST bad FILE ROW [--plugin N] [--range P=MIN:MAX]...\n"
                 "ROW: param_values corrupt_state truncated_state foreign_state empty_state\n"
                 "     process_before_activate rate_zero null_buffer odd_time_signature\n");
    return kUsage;
}

}  // namespace

// Arguments are parsed in full before the file is opened, so a mistake in them is reported without
// loading a plug-in.
int HostMain(int argc, char** argv, HostedFormat& format) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    Plan plan;
    plan.file = argv[2];
    int first = 3;
    std::string row;
    if (command == "render" || command == "bad") {
        if (argc < 4) return Usage();
        (command == "render" ? plan.out : row) = argv[3];
        first = 4;
    } else if (command != "scan") {
        return Usage();
    }
    for (int i = first; i < argc; ++i) {
        const std::string option = argv[i];
        // The options without a value are dealt with first; whatever gets past this block takes
        // the next argument as its value.
        if (option == "--steady-timeline" || option == "--print-params" || option == "--float-normalised") {
            (option == "--steady-timeline" ? plan.steady_timeline
             : option == "--print-params"  ? plan.print_params
                                           : plan.float_normalised) = true;
            continue;
        }
        // From here i moves twice a pass. The next argument is taken even when it looks like an
        // option itself.
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        int64_t integer = 0;
        double number = 0;
        bool to_default = false;
        std::string param, text;
        // The parse and the range check are part of the condition, so a bad value falls down the
        // chain to the last else and ends in Usage, just as an unknown option does.
        if (option == "--plugin" && ToInteger(value, integer) && integer >= 0) {
            plan.plugin = static_cast<size_t>(integer);
        } else if (option == "--rate" && ToNumber(value, number)) {
            // No range check: 0 and stranger rates go through, and the plug-in's Activate decides
            // about them.
            plan.rate = number;
        } else if (option == "--frames" && ToInteger(value, integer) && integer >= 0) {
            plan.frames = integer;
        } else if (option == "--block" && ToInteger(value, integer) && integer >= 1 && integer <= 1 << 20) {
            // At least 1, because with blocks of 0 frames the render loop would not move on. The
            // upper bound is 1048576.
            plan.block = static_cast<uint32_t>(integer);
        } else if (option == "--set" && ParamValue(value, param, text) && ToTarget(text, number, to_default)) {
            plan.sets.push_back({0, param, number, to_default});
        } else if (option == "--event") {
            const size_t colon = value.find(':');
            // Divided at the first colon, so a parameter's name may hold further ones.
            if (colon == std::string::npos || !ToInteger(value.substr(0, colon), integer) ||
                !ParamValue(value.substr(colon + 1), param, text) || !ToTarget(text, number, to_default)) {
                return Usage();
            }
            plan.changes.push_back({integer, param, number, to_default});
        } else if (option == "--ramp") {
            const std::vector<std::string> parts = Split(value, ':');
            int64_t from = 0, to = 0;
            double v0 = 0, v1 = 0;
            if (parts.size() != 4 || !ToInteger(parts[0], from) || !ToInteger(parts[1], to) || to < from ||
                !ParamValue(parts[2], param, text) || !ToNumber(text, v0) || !ToNumber(parts[3], v1)) {
                return Usage();
            }
            // One change a frame, F1 itself left out: 0:4:gain=0:1 sends 0, 0.25, 0.5 and 0.75,
            // and never the 1. When F0 equals F1 nothing is sent, so the division by their
            // distance never meets a zero.
            for (int64_t f = from; f < to; ++f) {
                // float steps, so that the value sent is the value zthost reads
                const float x = static_cast<float>(v0 + (v1 - v0) * static_cast<double>(f - from) / static_cast<double>(to - from));
                plan.changes.push_back({f, param, static_cast<double>(x), false});
            }
        } else if (option == "--play") {
            const std::vector<std::string> parts = Split(value, ':');
            int64_t pos = 0;
            // A negative position has to be refused, because in TransportChange it means stopped.
            if (parts.size() != 2 || !ToInteger(parts[0], integer) || !ToInteger(parts[1], pos) || pos < 0) return Usage();
            plan.transport.push_back({integer, pos});
        } else if (option == "--stop" && ToInteger(value, integer)) {
            plan.transport.push_back({integer, -1});
        } else if (option == "--reload" && ToInteger(value, integer) && integer >= 0) {
            plan.reload = integer;
        } else if (option == "--max-block" && ToInteger(value, integer) && integer >= 1 && integer <= 1 << 20) {
            plan.max_block = static_cast<uint32_t>(integer);
        } else if (option == "--load-state") {
            plan.load_state = value;
        } else if (option == "--try-state") {
            plan.try_state = value;
        } else if (option == "--save-state") {
            plan.save_state = value;
        } else if (option == "--preset") {
            plan.preset = value;
        } else if (option == "--locale") {
            plan.locale = value;
        } else if (option == "--range") {
            // Without a = there are no bounds at all, and the size test below turns that away
            // together with a wrong number of colons.
            const std::vector<std::string> bounds = ParamValue(value, param, text) ? Split(text, ':') : std::vector<std::string>();
            double low = 0, high = 0;
            if (bounds.size() != 2 || !ToNumber(bounds[0], low) || !ToNumber(bounds[1], high)) return Usage();
            plan.ranges.push_back({param, {low, high}});
        } else if (option == "--controls") {
            // The last colon divides, so the path may hold one, as in C:\out.wav:gain. A parameter
            // with a colon in its name has to be given by its id.
            const size_t colon = value.rfind(':');
            if (colon == std::string::npos) return Usage();
            plan.controls_file = value.substr(0, colon);
            plan.controls = Split(value.substr(colon + 1), ',');
        } else {
            return Usage();
        }
    }
    // Set before the plug-in's file is opened, so that its code meets the locale from the start,
    // for example one that writes a comma for the decimal point.
    if (!plan.locale.empty() && !std::setlocale(LC_ALL, plan.locale.c_str())) {
        std::fprintf(stderr, "no locale %s here\n", plan.locale.c_str());
        return kFailed;
    }
    std::string error;
    if (!format.Open(plan.file, error)) {
        std::fprintf(stderr, "%s: %s\n", plan.file.c_str(), error.c_str());
        return kFailed;
    }
    if (command == "scan") return Scan(format);
    if (command == "bad") return Bad(format, row, plan);
    // Other commands were turned away at the top, so what is left here is render.
    return Render(format, plan);
}

}  // namespace hosts
