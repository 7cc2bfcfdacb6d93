// A small CLAP host for the format tests: loads a .clap through clap_entry,
// makes its plug-in, renders it into a 32-bit float WAV and exits.
//
//   krakle_clap_render PLUGIN.clap OUT.wav --frames N [--rate R] [--block B]
//       [--set ID=VALUE]...        parameter events at the first sample
//       [--event FRAME:ID=VALUE]... a parameter event at FRAME, at its offset in its block
//       [--rolling FRAME]          the transport plays from timeline frame FRAME (its
//                                  song position in seconds; steady_time counts on
//                                  from an unrelated start)
//       [--steady-rolling FRAME]   the same with no song position: steady_time is FRAME on
//       [--load FILE]              the plug-in's state from FILE before rendering
//                                  ("state refused" on stderr when it says no)
//       [--save FILE]              its state into FILE after rendering
//       [--params]                 prints "ID NAME MIN MAX DEFAULT VALUE" per parameter
//                                  after loading and the first block
//
#include <dlfcn.h>
#include <sndfile.h>

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A parameter change asked for on the command line, with its frame counted from the start of the
// render. --set leaves the frame at 0, so it acts as --event 0:ID=VALUE. The process loop turns it
// into a CLAP event in the block that contains that frame.
struct ParamEvent {
    long long frame;
    clap_id id;
    double value;
};

// The events of the current block, reached by the two callbacks below through the list's ctx. The
// items are cleared and refilled before each process call, so a header given out by EventsGet is
// good only until the next block is built.
struct Events {
    std::vector<clap_event_param_value_t> items;
};

uint32_t EventsSize(const clap_input_events_t* list) {
    return static_cast<uint32_t>(static_cast<const Events*>(list->ctx)->items.size());
}
// The header is the first member of the event, so the plug-in can cast the pointer back to the
// full parameter event once it has read the type.
const clap_event_header_t* EventsGet(const clap_input_events_t* list, uint32_t index) {
    const auto* events = static_cast<const Events*>(list->ctx);
    return index < events->items.size() ? &events->items[index].header : nullptr;
}
// Answers true so that the plug-in takes its output events as accepted, though they are dropped.
bool PushNothing(const clap_output_events_t*, const clap_event_header_t*) { return true; }

// Null for every id, so the plug-in has to run without any host extension.
const void* HostExtension(const clap_host_t*, const char*) { return nullptr; }
void HostNothing(const clap_host_t*) {}

// Takes the full size each time, so a plug-in saving its state never meets a partial write here.
int64_t WriteStream(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
    auto* bytes = static_cast<std::vector<char>*>(stream->ctx);
    bytes->insert(bytes->end(), static_cast<const char*>(buffer), static_cast<const char*>(buffer) + size);
    return static_cast<int64_t>(size);
}

struct Reader {
    std::vector<char> bytes;
    size_t at = 0;
};
// Gives what is left when less than size remains, then 0, which CLAP reads as the end of the
// stream. With 10 bytes left, a request for 16 gets 10 and the next one gets 0.
int64_t ReadStream(const clap_istream_t* stream, void* buffer, uint64_t size) {
    auto* reader = static_cast<Reader*>(stream->ctx);
    const size_t left = reader->bytes.size() - reader->at;
    // The comparison comes before the cast, so size is narrowed only when it is known to fit
    // size_t.
    const size_t count = size < left ? static_cast<size_t>(size) : left;
    std::memcpy(buffer, reader->bytes.data() + reader->at, count);
    reader->at += count;
    return static_cast<int64_t>(count);
}

// Splits "12=0.5" into id 12 and value 0.5. Text with no leading number, or without '=' straight
// after it, is refused and leaves id and value as they were.
bool ParseParam(const char* text, clap_id& id, double& value) {
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    if (end == text || *end != '=') return false;
    id = static_cast<clap_id>(parsed);
    value = std::strtod(end + 1, nullptr);  // "nan" and "inf" too
    return true;
}

// Exit code 2 sets a bad command line apart from the 1 of a failed load, render or write.
int Usage() {
    std::fprintf(stderr, "usage: krakle_clap_render PLUGIN.clap OUT.wav --frames N [--rate R] [--block B] "
                         "[--set ID=V]... [--event FRAME:ID=V]... [--rolling FRAME | --steady-rolling FRAME] [--load FILE] [--save FILE] [--params]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const char* plugin_path = argv[1];
    const char* out_path = argv[2];
    // For frames, -1 means the required option was not given; for rolling, a negative value means
    // that the transport is stopped.
    long long frames = -1, rolling = -1;
    // Whether a rolling transport reports a song position in seconds; if not, steady_time alone
    // carries the position.
    bool seconds = true;
    double rate = 48000.0;
    uint32_t block = 1024;
    std::vector<ParamEvent> events;
    std::string load_path, save_path;
    bool print_params = false;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        ParamEvent event{0, 0, 0.0};
        if (option == "--params") {
            print_params = true;
            continue;
        }
        // Every option but --params takes a value, so one standing last without its value ends
        // here.
        if (!value) return Usage();
        ++i;
        if (option == "--frames") {
            frames = std::atoll(value);
        } else if (option == "--rate") {
            rate = std::atof(value);
        } else if (option == "--block") {
            block = static_cast<uint32_t>(std::atol(value));
        } else if (option == "--rolling") {
            rolling = std::atoll(value);
        } else if (option == "--steady-rolling") {
            rolling = std::atoll(value);
            seconds = false;
        } else if (option == "--load") {
            load_path = value;
        } else if (option == "--save") {
            save_path = value;
        } else if (option == "--set" && ParseParam(value, event.id, event.value)) {
            events.push_back(event);
        } else if (option == "--event" && std::strchr(value, ':') &&
                   ParseParam(std::strchr(value, ':') + 1, event.id, event.value)) {
            // atoll stops at the colon: "480:3=0.5" gives frame 480, while ParseParam reads id 3
            // and value 0.5 from the text after it.
            event.frame = std::atoll(value);
            events.push_back(event);
        } else {
            return Usage();
        }
    }
    // Zero frames are allowed and give a WAV without samples, process never being called. A block
    // of 0 must be refused, since the render loop would then never advance.
    if (frames < 0 || block < 1) return Usage();

    // RTLD_NOW makes an unresolved symbol fail here, with a message from dlerror, and not in the
    // middle of a render.
    void* library = dlopen(plugin_path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "krakle_clap_render: %s\n", dlerror());
        return 1;
    }
    const auto* entry = static_cast<const clap_plugin_entry_t*>(dlsym(library, "clap_entry"));
    if (!entry || !entry->init(plugin_path)) {
        std::fprintf(stderr, "krakle_clap_render: no clap_entry, or it refused to start\n");
        return 1;
    }
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!factory || factory->get_plugin_count(factory) != 1) {
        std::fprintf(stderr, "krakle_clap_render: not one plug-in in the factory\n");
        return 1;
    }
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
    // The plug-in is given this struct's address and may keep it, so it has to outlive the
    // plug-in. It does, as a local of main.
    const clap_host_t host = {CLAP_VERSION_INIT, nullptr, "krakle_clap_render", "Krakle", "", "1.0",
                              HostExtension, HostNothing, HostNothing, HostNothing};
    const clap_plugin_t* plugin = factory->create_plugin(factory, &host, descriptor->id);
    if (!plugin || !plugin->init(plugin)) {
        std::fprintf(stderr, "krakle_clap_render: the plug-in was not made\n");
        return 1;
    }
    const auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    const auto* state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    // The state goes in before activation, and --set events arrive with the first block, so they
    // override loaded values. A refusal is only reported and rendering goes on; a file that can't
    // be opened reaches the plug-in as an empty stream.
    if (!load_path.empty()) {
        Reader reader;
        if (FILE* file = std::fopen(load_path.c_str(), "rb")) {
            char buffer[4096];
            size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) reader.bytes.insert(reader.bytes.end(), buffer, buffer + got);
            std::fclose(file);
        }
        const clap_istream_t stream = {&reader, ReadStream};
        if (!state || !state->load(plugin, &stream)) std::fprintf(stderr, "state refused\n");
    }

    // Stays 0 when the extension is absent, the port count is not one or the port can't be read,
    // so the one range check below covers all of these.
    uint32_t channels = 0;
    if (const auto* ports = static_cast<const clap_plugin_audio_ports_t*>(plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS))) {
        clap_audio_port_info_t info;
        if (ports->count(plugin, false) == 1 && ports->get(plugin, 0, false, &info)) channels = info.channel_count;
    }
    if (channels < 1 || channels > 2) {
        std::fprintf(stderr, "krakle_clap_render: not one output port of 1 or 2 channels\n");
        return 1;
    }
    // Promises blocks of 1 to block frames, which the loop's count keeps to.
    if (!plugin->activate(plugin, rate, 1, block) || !plugin->start_processing(plugin)) {
        std::fprintf(stderr, "krakle_clap_render: activation refused\n");
        return 1;
    }
    // Sized once and never resized, because pointers, and output through it, refer to this memory
    // for the whole render.
    std::vector<std::vector<float>> buffers(channels, std::vector<float>(block));
    std::vector<float*> pointers;
    for (auto& buffer : buffers) pointers.push_back(buffer.data());
    std::vector<float> interleaved;
    interleaved.reserve(static_cast<size_t>(frames) * channels);
    clap_audio_buffer_t output = {pointers.data(), nullptr, channels, 0, 0};
    Events block_events;
    const clap_input_events_t in_events = {&block_events, EventsSize, EventsGet};
    const clap_output_events_t out_events = {nullptr, PushNothing};
    clap_event_transport_t transport{};
    transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    for (long long done = 0; done < frames;) {
        // The last block may be short: 2500 frames in blocks of 1024 go as 1024, 1024 and 452.
        const uint32_t count = static_cast<uint32_t>(frames - done < block ? frames - done : block);
        block_events.items.clear();
        for (const ParamEvent& event : events) {
            // The half-open window puts an event into one block only. With blocks of 1024, frame
            // 1500 falls in the second, at offset 476. An event at or past the end of the render
            // is never sent.
            if (event.frame < done || event.frame >= done + count) continue;
            clap_event_param_value_t item{};
            item.header = {sizeof item, static_cast<uint32_t>(event.frame - done), CLAP_CORE_EVENT_SPACE_ID,
                           CLAP_EVENT_PARAM_VALUE, 0};
            item.param_id = event.id;
            // In CLAP, -1 here and in the next three fields is a wildcard, so the change addresses
            // the parameter as a whole and not a single voice.
            item.note_id = -1;
            item.port_index = -1;
            item.channel = -1;
            item.key = -1;
            item.value = event.value;
            block_events.items.push_back(item);
        }
        const bool playing = rolling >= 0;
        transport.flags = playing ? CLAP_TRANSPORT_IS_PLAYING : 0;
        clap_process_t process{};
        process.steady_time = 1000003 + done;
        if (playing && seconds) {
            transport.flags |= CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
            // CLAP carries seconds as a fixed-point integer. At 48000 Hz, timeline frame 72000 is
            // 1.5 seconds, sent as 1.5 times the factor. Rounding to nearest keeps a position that
            // isn't exact from always landing early.
            transport.song_pos_seconds = static_cast<clap_sectime>(
                std::llround(static_cast<double>(rolling + done) / rate * static_cast<double>(CLAP_SECTIME_FACTOR)));
        } else if (playing) {
            process.steady_time = rolling + done;
        }
        process.frames_count = count;
        process.transport = &transport;
        process.audio_outputs = &output;
        process.audio_outputs_count = 1;
        process.in_events = &in_events;
        process.out_events = &out_events;
        // Only an error ends the render; a plug-in that asks to sleep is still called for the next
        // block.
        if (plugin->process(plugin, &process) == CLAP_PROCESS_ERROR) {
            std::fprintf(stderr, "krakle_clap_render: process failed at frame %lld\n", done);
            return 1;
        }
        // Takes just count samples, as after a short block the rest of each buffer is not part of
        // this block.
        for (uint32_t i = 0; i < count; ++i) {
            for (uint32_t c = 0; c < channels; ++c) interleaved.push_back(buffers[c][i]);
        }
        // Waits for the first block because --set values reach the plug-in only through process;
        // the printed values can then reflect them. With zero frames nothing is printed.
        if (done == 0 && print_params && params) {
            for (uint32_t i = 0; i < params->count(plugin); ++i) {
                clap_param_info_t info;
                double value = 0.0;
                if (!params->get_info(plugin, i, &info) || !params->get_value(plugin, info.id, &value)) continue;
                std::printf("%u %s %g %g %g %g\n", info.id, info.name, info.min_value, info.max_value,
                            info.default_value, value);
            }
        }
        done += count;
    }
    // Undoes start_processing and activate in reverse order. The state is saved between this and
    // destroy, while the plug-in still exists.
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    if (!save_path.empty()) {
        std::vector<char> bytes;
        const clap_ostream_t stream = {&bytes, WriteStream};
        if (!state || !state->save(plugin, &stream)) {
            std::fprintf(stderr, "krakle_clap_render: the state was not saved\n");
            return 1;
        }
        FILE* file = std::fopen(save_path.c_str(), "wb");
        // fclose is checked too, since buffered bytes may fail to reach the disk only when it
        // flushes them.
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
            std::fprintf(stderr, "krakle_clap_render: %s not written\n", save_path.c_str());
            return 1;
        }
    }
    plugin->destroy(plugin);
    entry->deinit();

    SF_INFO info{};
    // The range test runs before the cast, because converting a double that int can't hold is
    // undefined. A NaN rate fails both comparisons and gives 48000.
    info.samplerate = static_cast<int>(rate > 0 && rate < 2147483647.0 ? rate : 48000);
    info.channels = static_cast<int>(channels);
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(out_path, SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "krakle_clap_render: %s: %s\n", out_path, sf_strerror(nullptr));
        return 1;
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    // The count is in frames, not single floats: a stereo render of 100 frames passes 100 and
    // writes 200 floats. A short write makes the exit code 1.
    const sf_count_t written = sf_writef_float(file, interleaved.data(), frames);
    sf_close(file);
    return written == frames ? 0 : 1;
}
