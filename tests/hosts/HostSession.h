// What the test hosts do with a plug-in, whatever its format: the command
// line, the session it describes (a render with parameter events, a moving
// transport and state saved, loaded or carried into a new instance) and the
// bad-input rows. ClapHost.cpp and Vst3Host.cpp each give a HostedFormat;
// HostMain runs the rest.
//
//   HOST scan FILE
//       every plug-in of the file: "plugin INDEX ID NAME", its audio outputs
//       "output CHANNELS", each parameter "param ID MIN MAX DEFAULT NAME";
//       then the file's factory presets the format shows (CLAP's preset
//       discovery): "preset KEY PLUGIN-ID,... NAME".
//   HOST render FILE OUT.wav [--plugin N] [--rate R] [--frames N] [--block B]
//        [--set P=V]... [--event F:P=V]... [--ramp F0:F1:P=V0:V1]...
//        [--play F:POS]... [--stop F]... [--steady-timeline] [--max-block M]
//        [--reload F] [--load-state FILE] [--try-state FILE]
//        [--save-state FILE] [--controls FILE.wav:P,P,...] [--print-params]
//        [--float-normalised] [--preset KEY]
//       renders N frames (default 48000) at rate R (48000) in blocks of B
//       (512) into a float WAV of the plug-in's output channels. P is a
//       parameter's id or its name; V a number or "default", the
//       plug-in's own default as the format gives it (VST3: its normalised
//       default), sent as a host's reset does. --set: before activation;
//       --event: a parameter event at rendered frame F, in the block that
//       holds it at its offset; --ramp: an event on every frame of [F0, F1), from V0
//       linearly towards V1. --play F:POS: from rendered frame F on the
//       transport rolls from timeline frame POS; --stop F: it stands still
//       from F on (where it was). Transport changes and --reload start a
//       block. Without --play the transport stands at 0. --steady-timeline:
//       the transport carries no song position, and the steady frame (CLAP
//       steady_time, VST3 continuous time) is the timeline frame.
//       --max-block: the longest block told at activation (default B; a
//       smaller one makes every block longer than the host said). --reload F: at
//       frame F the state is saved, the instance deactivated and destroyed,
//       a new one made, the state loaded, and the render goes on with it.
//       --load-state FILE: loaded before activation; --preset KEY: the
//       factory preset KEY loaded before activation (after --load-state,
//       before --set); --try-state FILE: the
//       same, but a refusal is reported and the render goes on, as a DAW
//       opens a session whose plug-in refused its state; --save-state FILE:
//       written after the render; --print-params: then every parameter's
//       value, "param NAME VALUE". --float-normalised: every normalised
//       value sent is rounded to float first, as hosts that keep their
//       automation in float do (VST3; CLAP sends plain values). --controls: the plain value of each named
//       parameter at every frame, as the host sent it, one channel each (the
//       signal zthost takes for the same render).
//   HOST bad FILE ROW [--plugin N] [--range P=MIN:MAX]...
//       one bad-input row (the rows are listed by the usage text); prints
//       what came of it and exits 0 when the plug-in survived as documented.
//       --range: a parameter's documented range, where it is wider than the
//       one the plug-in declares (a host's slider).
//
// Every command also takes --locale NAME: the host runs in that C locale
// (setlocale LC_ALL), as a host that takes the user's locale does (a Qt
// host, where a German user's numbers are written 0,5); a name the system
// does not know fails the command (exit 1).
//
// Exit status: 0 done, 1 the plug-in failed or refused, 2 a usage error.
#ifndef KRAKLE_TESTS_HOSTS_HOSTSESSION_H
#define KRAKLE_TESTS_HOSTS_HOSTSESSION_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hosts {

struct ParamInfo {
    uint32_t id = 0;
    std::string name;
    double min = 0, max = 1, def = 0;  // plain values
};

struct PluginInfo {
    std::string id, name;
};

// A factory preset of the file, as the format's preset index shows it.
struct PresetInfo {
    std::string key, name;
    std::vector<std::string> plugins;  // the ids of the plug-ins it applies to
};

// A parameter change at a frame of the block.
struct ParamEvent {
    uint32_t offset = 0;
    uint32_t id = 0;
    double value = 0;         // plain
    bool to_default = false;  // the plug-in's own default in the format's terms (value: its plain form)
};

// The transport for one block.
struct Transport {
    bool present = false;  // false: the host passes none
    bool playing = false;
    int64_t frame = 0;         // timeline frame of the block's first sample
    int64_t steady_frame = 0;  // frames rendered since activation
    bool song_position = true;  // false: the timeline is the steady frame alone
    int32_t time_sig_num = 4, time_sig_denom = 4;  // the bar, as the host says it
};

// One instance of one plug-in of a file.
class HostedInstance {
public:
    virtual ~HostedInstance() = default;
    virtual std::vector<ParamInfo> Params() = 0;
    virtual int OutputChannels() = 0;
    // Before Activate. False when the plug-in refused.
    virtual bool SetParam(uint32_t id, double plain) = 0;
    // Before Activate: the parameter to its default as a host's reset sends it.
    virtual bool SetParamToDefault(uint32_t id) = 0;
    virtual bool Activate(double rate, uint32_t max_block) = 0;
    // outs: OutputChannels() buffers of frames samples (a null entry or a
    // null outs for the bad rows). Called as it is, active or not: the host
    // never processes an inactive instance but in the row that asks for it.
    virtual bool Process(float** outs, uint32_t frames, const std::vector<ParamEvent>& events,
                         const Transport& transport) = 0;
    virtual void Deactivate() = 0;
    virtual bool SaveState(std::vector<uint8_t>& bytes) = 0;
    // False when the plug-in refused the bytes.
    virtual bool LoadState(const std::vector<uint8_t>& bytes) = 0;
    // The plain value the plug-in reports for id now.
    virtual double ParamValue(uint32_t id) = 0;
    // Loads factory preset key (PresetInfo::key). False when the plug-in
    // refused it or the format has no such call.
    virtual bool LoadPreset(const std::string&) { return false; }
    // From now on normalised values go out rounded to float (where the
    // format has them).
    virtual void KeepNormalisedInFloat() {}
};

// One plug-in file.
class HostedFormat {
public:
    virtual ~HostedFormat() = default;
    // False (and error set) when the file is no plug-in of the format.
    virtual bool Open(const std::string& path, std::string& error) = 0;
    virtual std::vector<PluginInfo> Plugins() = 0;
    // The plug-in at index, initialised; null when that failed.
    virtual std::unique_ptr<HostedInstance> Create(size_t index) = 0;
    // The file's factory presets, where the format has a preset index.
    virtual std::vector<PresetInfo> Presets() { return {}; }
};

// The whole program over one format.
int HostMain(int argc, char** argv, HostedFormat& format);

}  // namespace hosts

#endif
