// A JACK client for the tests of the LV2 plug-ins in jalv: records a host's
// output ports, can feed its input ports from a file, moves the JACK
// transport at given frames of the recording and counts xruns.
//
//   krakle_jack_probe --out REC.wav --log REC.log --frames N --record PORT...
//                     [--feed FILE --to PORT...] [--at FRAME ACTION]...
//                     [--name NAME] [--timeout SECONDS]
//
// --record PORT  a port to record, one channel per --record, in order
// --feed FILE    a WAV file whose channels feed the --to ports, in order, from
//                the first recorded frame on (silence after its end)
// --at FRAME ACTION   in the first recorded cycle that starts at or after
//                FRAME: start, stop or locate:F (the transport to frame F)
// --timeout      seconds to wait for the ports and for the recording (20)
//
// Before recording, the probe stops the transport at frame 0. The recording
// starts at a cycle start, once every port is connected, and
// holds N frames as 32-bit float at the server's rate. REC.log has one line
// per recorded cycle, "OFFSET STATE FRAME COUNT": the cycle's first frame in
// the recording, the transport state in that cycle (rolling, stopped or
// starting), its frame and the cycle's length. The files are written whole,
// after the recording, or not at all. Prints "xruns X" (the xruns the server
// reported while recording) and exits 0; 2 with a message when the server,
// a port or the files fail, or time runs out.
//
// The feeder is a second JACK client of this process, so the graph runs
// feeder, host, recorder in every cycle (one client both feeding and
// recording the host would make a loop).
#include <jack/jack.h>
#include <jack/transport.h>
#include <sndfile.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

enum class ActionKind { START, STOP, LOCATE };

struct Action {
    uint64_t at = 0;
    ActionKind kind = ActionKind::START;
    jack_nframes_t frame = 0;
    bool done = false;
};

struct CycleEntry {
    uint64_t offset;
    jack_transport_state_t state;
    jack_nframes_t frame;
    jack_nframes_t count;
};

// Shared between the process callbacks and the main thread. Everything the
// callbacks touch is allocated before activation.
struct Probe {
    jack_client_t* recorder = nullptr;
    jack_client_t* feeder = nullptr;
    std::vector<jack_port_t*> record_ports;
    std::vector<jack_port_t*> feed_ports;
    std::vector<std::string> record_sources;
    std::vector<std::string> feed_targets;

    std::vector<float> feed;  // interleaved, feed_channels per frame
    int feed_channels = 0;
    uint64_t feed_frames = 0;
    uint64_t fed = 0;

    std::vector<float> recording;  // interleaved, record_ports.size() per frame
    uint64_t frames = 0;
    uint64_t recorded = 0;
    std::vector<CycleEntry> cycles;  // sized, and so touched, before the recording
    size_t cycle_count = 0;
    std::vector<Action> actions;

    std::atomic<bool> armed{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> failed{false};
    // The frame time of the cycle the feeder started in; the recorder starts in the same one.
    std::atomic<jack_nframes_t> feed_start{0};
    std::atomic<bool> feeding{false};
    std::atomic<int> xruns{0};
    std::atomic<bool> shut_down{false};
};

int FeedProcess(jack_nframes_t count, void* arg) {
    auto& probe = *static_cast<Probe*>(arg);
    if (!probe.feeding.load(std::memory_order_acquire) && probe.armed.load(std::memory_order_acquire)) {
        probe.feed_start.store(jack_last_frame_time(probe.feeder), std::memory_order_relaxed);
        probe.feeding.store(true, std::memory_order_release);
    }
    const bool on = probe.feeding.load(std::memory_order_relaxed);
    for (size_t p = 0; p < probe.feed_ports.size(); ++p) {
        auto* out = static_cast<float*>(jack_port_get_buffer(probe.feed_ports[p], count));
        for (jack_nframes_t i = 0; i < count; ++i) {
            const uint64_t frame = probe.fed + i;
            out[i] = on && frame < probe.feed_frames ? probe.feed[frame * probe.feed_channels + p] : 0.0f;
        }
    }
    if (on) probe.fed += count;
    return 0;
}

void RunActions(Probe& probe) {
    for (Action& action : probe.actions) {
        if (action.done || action.at > probe.recorded) continue;
        action.done = true;
        switch (action.kind) {
        case ActionKind::START: jack_transport_start(probe.recorder); break;
        case ActionKind::STOP: jack_transport_stop(probe.recorder); break;
        case ActionKind::LOCATE: jack_transport_locate(probe.recorder, action.frame); break;
        }
    }
}

int RecordProcess(jack_nframes_t count, void* arg) {
    auto& probe = *static_cast<Probe*>(arg);
    if (probe.finished.load(std::memory_order_relaxed) || !probe.armed.load(std::memory_order_acquire)) return 0;
    if (probe.recorded == 0) {
        if (probe.feeder) {
            if (!probe.feeding.load(std::memory_order_acquire)) return 0;
            // The feeder runs first in every cycle: it started in this one, or the graph is not what we built.
            if (probe.feed_start.load(std::memory_order_relaxed) != jack_last_frame_time(probe.recorder)) {
                probe.failed.store(true);
                probe.finished.store(true, std::memory_order_release);
                return 0;
            }
        }
    }
    jack_position_t position;
    const jack_transport_state_t state = jack_transport_query(probe.recorder, &position);
    const uint64_t left = probe.frames - probe.recorded;
    const jack_nframes_t take = left < count ? static_cast<jack_nframes_t>(left) : count;
    const size_t channels = probe.record_ports.size();
    for (size_t c = 0; c < channels; ++c) {
        const auto* in = static_cast<const float*>(jack_port_get_buffer(probe.record_ports[c], count));
        for (jack_nframes_t i = 0; i < take; ++i) probe.recording[(probe.recorded + i) * channels + c] = in[i];
    }
    if (probe.cycle_count == probe.cycles.size()) {  // cycles shorter than the buffer size at the start
        probe.failed.store(true);
        probe.finished.store(true, std::memory_order_release);
        return 0;
    }
    probe.cycles[probe.cycle_count++] = {probe.recorded, state, position.frame, take};
    RunActions(probe);
    probe.recorded += take;
    if (probe.recorded >= probe.frames) probe.finished.store(true, std::memory_order_release);
    return 0;
}

int CountXrun(void* arg) {
    auto& probe = *static_cast<Probe*>(arg);
    if (probe.armed.load() && !probe.finished.load()) probe.xruns.fetch_add(1);
    return 0;
}

void ShutDown(void* arg) {
    auto& probe = *static_cast<Probe*>(arg);
    probe.shut_down.store(true);
    probe.finished.store(true);
}

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "krakle_jack_probe: %s\n", message.c_str());
    std::exit(2);
}

bool ReadFeed(const std::string& path, Probe& probe) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return false;
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
    probe.feed.assign(static_cast<size_t>(info.frames) * info.channels, 0.0f);
    const bool ok = sf_readf_float(file, probe.feed.data(), info.frames) == info.frames;
    sf_close(file);
    probe.feed_channels = info.channels;
    probe.feed_frames = static_cast<uint64_t>(info.frames);
    return ok;
}

// Writes to PATH.partial, then renames: a reader sees the whole file or none.
bool WriteRecording(const std::string& path, const Probe& probe, int rate) {
    const std::string partial = path + ".partial";
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(probe.record_ports.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(partial.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const auto frames = static_cast<sf_count_t>(probe.frames);
    const bool ok = sf_writef_float(file, probe.recording.data(), frames) == frames;
    if (sf_close(file) != 0 || !ok) {
        std::remove(partial.c_str());
        return false;
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

bool WriteLog(const std::string& path, const Probe& probe) {
    const std::string partial = path + ".partial";
    FILE* file = std::fopen(partial.c_str(), "w");
    if (!file) return false;
    bool ok = true;
    for (size_t i = 0; i < probe.cycle_count; ++i) {
        const CycleEntry& cycle = probe.cycles[i];
        const char* state = cycle.state == JackTransportRolling    ? "rolling"
                            : cycle.state == JackTransportStopped  ? "stopped"
                            : cycle.state == JackTransportStarting ? "starting"
                                                                   : "other";
        ok = std::fprintf(file, "%llu %s %lu %lu\n", static_cast<unsigned long long>(cycle.offset), state,
                          static_cast<unsigned long>(cycle.frame), static_cast<unsigned long>(cycle.count)) > 0 &&
             ok;
    }
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::remove(partial.c_str());
        return false;
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

bool ParseNumber(const char* text, uint64_t& value) {
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (!*text || *end || text[0] == '-') return false;
    value = parsed;
    return true;
}

Action ParseAction(const char* at, const std::string& what) {
    Action action;
    if (!ParseNumber(at, action.at)) Fail(std::string("--at: not a frame: ") + at);
    uint64_t frame = 0;
    if (what == "start") {
        action.kind = ActionKind::START;
    } else if (what == "stop") {
        action.kind = ActionKind::STOP;
    } else if (what.rfind("locate:", 0) == 0 && ParseNumber(what.c_str() + 7, frame) && frame <= 0xFFFFFFFFull) {
        action.kind = ActionKind::LOCATE;
        action.frame = static_cast<jack_nframes_t>(frame);
    } else {
        Fail("--at: not an action (start, stop, locate:F): " + what);
    }
    return action;
}

bool WaitFor(const std::chrono::steady_clock::time_point deadline, const Probe& probe, bool (*ready)(const Probe&)) {
    while (!ready(probe)) {
        if (std::chrono::steady_clock::now() > deadline || probe.shut_down.load()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

jack_client_t* OpenClient(const std::string& name) {
    jack_status_t status{};
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (!client) Fail("cannot connect to the JACK server as " + name + " (status " + std::to_string(status) + ")");
    return client;
}

}  // namespace

int main(int argc, char** argv) {
    Probe probe;
    std::string out_path, log_path, feed_path, name = "krakle_probe";
    double timeout = 20.0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool has_value = i + 1 < argc;
        if (option == "--out" && has_value) {
            out_path = argv[++i];
        } else if (option == "--log" && has_value) {
            log_path = argv[++i];
        } else if (option == "--frames" && has_value) {
            if (!ParseNumber(argv[++i], probe.frames) || probe.frames == 0 || probe.frames > (1u << 26))
                Fail("--frames: 1 to 2^26");
        } else if (option == "--record" && has_value) {
            probe.record_sources.push_back(argv[++i]);
        } else if (option == "--feed" && has_value) {
            feed_path = argv[++i];
        } else if (option == "--to" && has_value) {
            probe.feed_targets.push_back(argv[++i]);
        } else if (option == "--at" && i + 2 < argc) {
            probe.actions.push_back(ParseAction(argv[i + 1], argv[i + 2]));
            i += 2;
        } else if (option == "--name" && has_value) {
            name = argv[++i];
        } else if (option == "--timeout" && has_value) {
            timeout = std::atof(argv[++i]);
        } else {
            Fail("unknown or incomplete option " + option + " (see the comment at the top of JackProbe.cpp)");
        }
    }
    if (out_path.empty() || log_path.empty() || probe.frames == 0 || probe.record_sources.empty())
        Fail("--out, --log, --frames and at least one --record are needed");
    if (feed_path.empty() != probe.feed_targets.empty()) Fail("--feed and --to go together");
    if (!feed_path.empty()) {
        if (!ReadFeed(feed_path, probe)) Fail("cannot read " + feed_path);
        if (probe.feed_channels < static_cast<int>(probe.feed_targets.size()))
            Fail(feed_path + " has fewer channels than --to ports");
    }

    probe.recording.assign(probe.frames * probe.record_sources.size(), 0.0f);
    probe.recorder = OpenClient(name);
    probe.cycles.resize(probe.frames / jack_get_buffer_size(probe.recorder) + 2);
    for (size_t c = 0; c < probe.record_sources.size(); ++c) {
        jack_port_t* port = jack_port_register(probe.recorder, ("in_" + std::to_string(c + 1)).c_str(),
                                               JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (!port) Fail("cannot register a recording port");
        probe.record_ports.push_back(port);
    }
    jack_set_process_callback(probe.recorder, RecordProcess, &probe);
    jack_set_xrun_callback(probe.recorder, CountXrun, &probe);
    jack_on_shutdown(probe.recorder, ShutDown, &probe);
    if (!probe.feed_targets.empty()) {
        probe.feeder = OpenClient(name + "_feed");
        for (size_t c = 0; c < probe.feed_targets.size(); ++c) {
            jack_port_t* port = jack_port_register(probe.feeder, ("out_" + std::to_string(c + 1)).c_str(),
                                                   JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            if (!port) Fail("cannot register a feeding port");
            probe.feed_ports.push_back(port);
        }
        jack_set_process_callback(probe.feeder, FeedProcess, &probe);
        jack_on_shutdown(probe.feeder, ShutDown, &probe);
        if (jack_activate(probe.feeder) != 0) Fail("cannot activate the feeder");
    }
    if (jack_activate(probe.recorder) != 0) Fail("cannot activate the recorder");

    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeout));
    // Every recording starts from the same place: the transport stopped at frame 0.
    jack_transport_stop(probe.recorder);
    jack_transport_locate(probe.recorder, 0);
    for (;;) {
        jack_position_t position;
        if (jack_transport_query(probe.recorder, &position) == JackTransportStopped && position.frame == 0) break;
        if (std::chrono::steady_clock::now() > deadline || probe.shut_down.load()) Fail("the transport did not stop at 0");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The host's ports appear once it has started: wait for them, then connect.
    auto ports_exist = [&]() {
        for (const auto& port : probe.record_sources)
            if (!jack_port_by_name(probe.recorder, port.c_str())) return false;
        for (const auto& port : probe.feed_targets)
            if (!jack_port_by_name(probe.recorder, port.c_str())) return false;
        return true;
    };
    while (!ports_exist()) {
        if (std::chrono::steady_clock::now() > deadline || probe.shut_down.load()) Fail("the ports did not appear in time");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A port appears when its client registers it and takes connections once
    // the client is active: try until then.
    auto connect = [&](jack_client_t* client, const std::string& from, const std::string& to) {
        for (;;) {
            const int result = jack_connect(client, from.c_str(), to.c_str());
            if (result == 0 || result == EEXIST) return;
            if (std::chrono::steady_clock::now() > deadline || probe.shut_down.load())
                Fail("cannot connect " + from + " to " + to);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    for (size_t c = 0; c < probe.record_sources.size(); ++c)
        connect(probe.recorder, probe.record_sources[c], jack_port_name(probe.record_ports[c]));
    for (size_t c = 0; c < probe.feed_targets.size(); ++c)
        connect(probe.feeder, jack_port_name(probe.feed_ports[c]), probe.feed_targets[c]);
    // A few cycles for the new graph to take effect before the first recorded one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    probe.armed.store(true, std::memory_order_release);
    std::printf("recording\n");
    std::fflush(stdout);
    const bool done = WaitFor(deadline, probe, [](const Probe& p) { return p.finished.load(std::memory_order_acquire); });
    const bool shut_down = probe.shut_down.load();
    const int rate = static_cast<int>(jack_get_sample_rate(probe.recorder));
    jack_deactivate(probe.recorder);
    if (probe.feeder) jack_deactivate(probe.feeder);
    jack_client_close(probe.recorder);
    if (probe.feeder) jack_client_close(probe.feeder);
    if (shut_down) Fail("the JACK server shut the client down");
    if (!done) Fail("the recording did not finish in time");
    if (probe.failed.load())
        Fail("the feeder and the recorder did not start in the same cycle, or the buffer size shrank");
    if (!WriteRecording(out_path, probe, rate)) Fail("cannot write " + out_path);
    if (!WriteLog(log_path, probe)) {
        std::remove(out_path.c_str());
        Fail("cannot write " + log_path);
    }
    std::printf("xruns %d\n", probe.xruns.load());
    return 0;
}
