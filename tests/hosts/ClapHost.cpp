// A small CLAP host for the tests (HostSession.h says what it does): loads a
// .clap file, makes its plug-ins through the plug-in factory, and drives
// them as a DAW does, with parameter events in the input event list and the
// transport as a DAW sends it (song position in seconds and beats, the
// playing flag; steady_time counts the frames since activation). Factory
// presets come from CLAP 1.2's preset discovery factory (the presets inside
// the plug-in file) and load through the preset-load extension, whose host
// side hears what the plug-in says of each load.
#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HostSession.h"
#include "SharedLibrary.h"
#include "formats/dpf/ClapPresetApi.h"

namespace {

using hosts::ParamEvent;
using hosts::ParamInfo;
using hosts::PluginInfo;
using hosts::Transport;
namespace clap12 = krakle_dpf::clap12;

// What the plug-in told the host of its last preset load: "loaded KEY" or
// "error KEY: MESSAGE".
std::string g_preset_news;

// Ignores the location kind, the path and the system error code. A null key becomes "(null)" and a
// null message an empty string, so key "a" with no message gives "error a: ".
void PresetError(const clap_host*, uint32_t, const char*, const char* key, int32_t, const char* message) {
    g_preset_news = std::string("error ") + (key ? key : "(null)") + ": " + (message ? message : "");
}
// LoadPreset compares this text exactly with "loaded " plus the key it asked for, so both must
// change together.
void PresetLoaded(const clap_host*, uint32_t, const char*, const char* key) {
    g_preset_news = std::string("loaded ") + (key ? key : "(null)");
}
const clap12::clap_host_preset_load_t kHostPresetLoad = {PresetError, PresetLoaded};

// The plug-in reaches the preset callbacks through this query. Any other id, and a null one, gets
// a null pointer, which in CLAP means the host lacks that extension.
const void* HostExtension(const clap_host*, const char* id) {
    return id && std::strcmp(id, clap12::kPresetLoadId) == 0 ? &kHostPresetLoad : nullptr;
}
// Fills the restart, process and callback slots of kHost. CLAP expects these to be callable, so
// they point to a function that does nothing instead of being null.
void HostRequest(const clap_host*) {}

// One constant host serves every instance, and a plug-in may keep the pointer for its whole life,
// hence the static storage. Its host_data is null, so a callback cannot tell which instance
// called; that is why preset news goes to a file-wide string.
const clap_host kHost = {CLAP_VERSION, nullptr, "krakle-clap-host", "Krakle", "", "1.0",
                         HostExtension, HostRequest, HostRequest, HostRequest};

// The block's parameter events as an input event list.
struct EventList {
    // The C struct handed to the plug-in; its ctx leads the static callbacks back to this object.
    clap_input_events list{};
    // Get hands out pointers into this vector, so it must be filled before the plug-in is called
    // and not grow during the call. Nothing sorts it: CLAP wants events in time order, so callers
    // add them by rising offset.
    std::vector<clap_event_param_value> events;

    static uint32_t Size(const clap_input_events* list) {
        return static_cast<uint32_t>(static_cast<const EventList*>(list->ctx)->events.size());
    }
    // An index past the end yields null instead of reading outside the vector.
    static const clap_event_header* Get(const clap_input_events* list, uint32_t index) {
        const auto& events = static_cast<const EventList*>(list->ctx)->events;
        return index < events.size() ? &events[index].header : nullptr;
    }
    EventList() {
        // Stores the object's own address, so a copied or moved EventList would still point at the
        // old one. Build it where it is used, as SetParam and Process do.
        list.ctx = this;
        list.size = Size;
        list.get = Get;
    }
};

// Answers true so that the plug-in takes its event as delivered, though nothing keeps it. Both
// flush and process get this list, since CLAP requires an output list in each.
bool DropEvent(const clap_output_events*, const clap_event_header*) { return true; }
const clap_output_events kOutputEvents = {nullptr, DropEvent};

// Carries state between a byte vector and CLAP's stream callbacks. It does not own the vector,
// which must outlive the save or load call; the read position matters to loading only.
struct ByteStream {
    std::vector<uint8_t>* bytes;
    size_t read = 0;
    // Takes the whole chunk each time and reports all of it written, so a plug-in never sees a
    // partial write here.
    static int64_t Write(const clap_ostream* stream, const void* buffer, uint64_t size) {
        auto* self = static_cast<ByteStream*>(stream->ctx);
        const auto* data = static_cast<const uint8_t*>(buffer);
        self->bytes->insert(self->bytes->end(), data, data + size);
        return static_cast<int64_t>(size);
    }
    static int64_t Read(const clap_istream* stream, void* buffer, uint64_t size) {
        auto* self = static_cast<ByteStream*>(stream->ctx);
        const size_t left = self->bytes->size() - self->read;
        // Hands over no more than is left. With 10 bytes held and requests for 8, successive calls
        // return 8, 2 and then 0, which CLAP reads as the end of the stream.
        const size_t count = size < left ? static_cast<size_t>(size) : left;
        if (count) std::memcpy(buffer, self->bytes->data() + self->read, count);
        self->read += count;
        return static_cast<int64_t>(count);
    }
};

// Owns one initialised plug-in and steps it through CLAP's states: activate, start processing,
// process, stop, deactivate, destroy. Extensions are looked up once, and a method whose extension
// is absent reports failure or an empty result instead of calling through null.
class ClapInstance : public hosts::HostedInstance {
public:
    // Expects a plug-in whose init has already succeeded, as Create ensures, because CLAP forbids
    // asking for extensions before that. Takes ownership: the destructor destroys the plug-in.
    explicit ClapInstance(const clap_plugin* plugin) : m_plugin(plugin) {
        m_params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
        m_state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        m_ports = static_cast<const clap_plugin_audio_ports*>(plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS));
    }
    ~ClapInstance() override {
        // CLAP requires a plug-in to be inactive before it is destroyed; Deactivate does nothing
        // if it already is.
        Deactivate();
        m_plugin->destroy(m_plugin);
    }

    std::vector<ParamInfo> Params() override {
        std::vector<ParamInfo> params;
        if (!m_params) return params;
        for (uint32_t i = 0, count = m_params->count(m_plugin); i < count; ++i) {
            clap_param_info info{};
            // A parameter the plug-in will not describe is left out, so a position in the result
            // can differ from the plug-in's own index. Callers should go by id.
            if (!m_params->get_info(m_plugin, i, &info)) continue;
            ParamInfo param;
            param.id = info.id;
            param.name = info.name;
            param.min = info.min_value;
            param.max = info.max_value;
            param.def = info.default_value;
            params.push_back(param);
        }
        return params;
    }
    // Looks at the first output port only; the false argument selects outputs rather than inputs.
    // Gives 0 without the extension, without output ports or when the port's description is
    // refused.
    int OutputChannels() override {
        if (!m_ports || m_ports->count(m_plugin, false) == 0) return 0;
        clap_audio_port_info info{};
        if (!m_ports->get(m_plugin, 0, false, &info)) return 0;
        return static_cast<int>(info.channel_count);
    }
    bool SetParam(uint32_t id, double plain) override {
        // Outside processing a host hands its changes to flush.
        if (!m_params) return false;
        EventList events;
        // Offset 0, since a flush has no block of frames to place the event in.
        events.events.push_back(Event({0, id, plain}));
        m_params->flush(m_plugin, &events.list, &kOutputEvents);
        return true;
    }
    // Finds the default in the plug-in's own parameter list, then sends it as an ordinary change.
    // An unknown id returns false, as does a plug-in without the params extension, whose list is
    // empty.
    bool SetParamToDefault(uint32_t id) override {
        for (const ParamInfo& param : Params()) {
            if (param.id == id) return SetParam(id, param.def);
        }
        return false;
    }
    bool Activate(double rate, uint32_t max_block) override {
        // While active, a call changes nothing: another rate or block size takes effect only after
        // Deactivate.
        if (m_active) return true;
        if (!m_plugin->activate(m_plugin, rate, 1, max_block)) return false;
        // Set before processing starts, so that Deactivate still undoes the activation if the
        // plug-in refuses to start.
        m_active = true;
        m_rate = rate;
        m_processing = m_plugin->start_processing(m_plugin);
        return m_processing;
    }
    // Runs one block. The outs array needs as many channel pointers as OutputChannels reports,
    // frames should not exceed the max_block given to Activate, and event offsets count frames
    // from the start of this block.
    bool Process(float** outs, uint32_t frames, const std::vector<ParamEvent>& events,
                 const Transport& transport) override {
        EventList list;
        for (const ParamEvent& event : events) list.events.push_back(Event(event));
        clap_event_transport time{};
        time.header = {sizeof time, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
        // The flags tell the plug-in which fields below count. Tempo, both positions and the time
        // signature are filled in regardless, but are announced only when the transport has a song
        // position; the playing flag is independent of that.
        time.flags = (transport.song_position ? CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                                                    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE
                                              : 0) |
                     (transport.playing ? CLAP_TRANSPORT_IS_PLAYING : 0);
        // Uses the rate stored by Activate, so the position is right only for the rate the plug-in
        // runs at.
        const double seconds = static_cast<double>(transport.frame) / m_rate;
        // CLAP's times are fixed-point integers, so the seconds are scaled by the factor and
        // rounded to the nearest step.
        time.song_pos_seconds = static_cast<clap_sectime>(std::llround(seconds * CLAP_SECTIME_FACTOR));
        time.tempo = 120.0;
        // The 2.0 is the 120 beats per minute above expressed per second, so the two must change
        // together. At 48000 Hz, frame 24000 is 0.5 seconds and therefore beat 1.
        time.song_pos_beats = static_cast<clap_beattime>(std::llround(seconds * 2.0 * CLAP_BEATTIME_FACTOR));
        time.tsig_num = static_cast<uint16_t>(transport.time_sig_num);
        time.tsig_denom = static_cast<uint16_t>(transport.time_sig_denom);
        clap_audio_buffer output{};
        output.data32 = outs;
        output.channel_count = static_cast<uint32_t>(OutputChannels());
        clap_process process{};
        // A separate counter from transport.frame, which gives the song position, so the song can
        // jump or stand still while this one runs on.
        process.steady_time = transport.steady_frame;
        process.frames_count = frames;
        // A null transport is CLAP's way of saying that the host is free-running, which differs
        // from a transport that is present but stopped.
        process.transport = transport.present ? &time : nullptr;
        process.audio_outputs = &output;
        // With null outs the plug-in is told that there is no output port at all, rather than
        // being given a buffer without channels.
        process.audio_outputs_count = outs ? 1 : 0;
        process.in_events = &list.list;
        process.out_events = &kOutputEvents;
        // Every status except the error counts as success, including those by which a plug-in says
        // it may sleep.
        return m_plugin->process(m_plugin, &process) != CLAP_PROCESS_ERROR;
    }
    void Deactivate() override {
        if (!m_active) return;
        // CLAP requires processing to stop before deactivation, and it is stopped only if it was
        // started.
        if (m_processing) m_plugin->stop_processing(m_plugin);
        m_plugin->deactivate(m_plugin);
        m_active = m_processing = false;
    }
    bool SaveState(std::vector<uint8_t>& bytes) override {
        if (!m_state) return false;
        // Write appends, so bytes left from an earlier save would otherwise stay in front of the
        // new state.
        bytes.clear();
        ByteStream stream{&bytes};
        clap_ostream out{&stream, ByteStream::Write};
        return m_state->save(m_plugin, &out);
    }
    bool LoadState(const std::vector<uint8_t>& bytes) override {
        if (!m_state) return false;
        // ByteStream holds a pointer to a mutable vector, so the const input is copied; the copy
        // lives until load returns.
        std::vector<uint8_t> copy = bytes;
        ByteStream stream{&copy};
        clap_istream in{&stream, ByteStream::Read};
        return m_state->load(m_plugin, &in);
    }
    double ParamValue(uint32_t id) override {
        // The result of get_value is not checked: NaN remains when the extension is missing or the
        // plug-in stores nothing, and a caller must test for it with isnan, as NaN equals nothing.
        double value = std::nan("");
        if (m_params) m_params->get_value(m_plugin, id, &value);
        return value;
    }
    // A preset inside the plug-in file, by its key; the host must hear of it.
    bool LoadPreset(const std::string& key) override {
        const auto* load = static_cast<const clap12::clap_plugin_preset_load_t*>(
            m_plugin->get_extension(m_plugin, clap12::kPresetLoadId));
        if (!load) {
            std::fprintf(stderr, "the plug-in has no preset-load extension\n");
            return false;
        }
        // Clears the news of an earlier load. Without this, loading the same key twice could pass
        // on the first load's message even if the plug-in stayed silent the second time.
        g_preset_news = "nothing";
        // The location is null because the preset lies in the plug-in file itself; the key alone
        // selects it.
        const bool loaded = load->from_location(m_plugin, clap12::LOCATION_PLUGIN, nullptr, key.c_str());
        std::fprintf(stderr, "preset %s %s; the host heard: %s\n", key.c_str(), loaded ? "loaded" : "refused",
                     g_preset_news.c_str());
        // Both must agree: the call returns true and the host was told of this very key. For key
        // "a" the news must be "loaded a".
        return loaded && g_preset_news == "loaded " + key;
    }

private:
    // Turns one change into a CLAP event; both SetParam and Process use it. The value is passed on
    // in the parameter's plain units, with no scaling or clamping.
    static clap_event_param_value Event(const ParamEvent& event) {
        clap_event_param_value value{};
        value.header = {sizeof value, event.offset, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        value.param_id = event.id;
        // In CLAP, -1 in the note, port, channel and key fields matches everything, so the change
        // applies to the parameter as a whole and not to one voice.
        value.note_id = -1;
        value.port_index = -1;
        value.channel = -1;
        value.key = -1;
        value.value = event.value;
        return value;
    }

    const clap_plugin* m_plugin;
    const clap_plugin_params* m_params = nullptr;
    const clap_plugin_state* m_state = nullptr;
    const clap_plugin_audio_ports* m_ports = nullptr;
    bool m_active = false, m_processing = false;
    double m_rate = 48000;
};

// Holds the loaded library, its entry and its plug-in factory. Open must succeed before the other
// methods are called, since they use the entry and factory without checking them, and instances
// must be gone before this object is.
class ClapFormat : public hosts::HostedFormat {
public:
    ~ClapFormat() override {
        // The members are destroyed after this body, so the library is still held while deinit
        // runs in it.
        if (m_entry) m_entry->deinit();
    }
    bool Open(const std::string& path, std::string& error) override {
        m_library = std::make_unique<hosts::SharedLibrary>(path);
        if (!m_library->Handle()) {
            error = m_library->Error();
            return false;
        }
        const auto* entry = static_cast<const clap_plugin_entry*>(m_library->Symbol("clap_entry"));
        if (!entry) {
            error = "no clap_entry";
            return false;
        }
        // The version is tested first, and init is not called on an entry with an incompatible
        // one. Both cases give the same error text.
        if (!clap_version_is_compatible(entry->clap_version) || !entry->init(path.c_str())) {
            error = "clap_entry refused to start";
            return false;
        }
        // Stored only once init has succeeded, so the destructor pairs deinit with a successful
        // init, even if the factory lookup below fails.
        m_entry = entry;
        m_factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        if (!m_factory) {
            error = "no plug-in factory";
            return false;
        }
        return true;
    }
    std::vector<PluginInfo> Plugins() override {
        std::vector<PluginInfo> plugins;
        for (uint32_t i = 0, count = m_factory->get_plugin_count(m_factory); i < count; ++i) {
            const clap_plugin_descriptor* descriptor = m_factory->get_plugin_descriptor(m_factory, i);
            // Null descriptors are skipped, so positions here can differ from the factory's. If
            // its second of three is null, index 1 here is the factory's index 2; Create therefore
            // asks for a plug-in by id.
            if (descriptor) plugins.push_back({descriptor->id, descriptor->name});
        }
        return plugins;
    }
    // Every provider's presets at its plug-in-file locations, as an indexer
    // gathers them.
    std::vector<hosts::PresetInfo> Presets() override {
        const auto* factory = static_cast<const clap12::clap_preset_discovery_factory_t*>(
            m_entry->get_factory(clap12::kPresetDiscoveryFactoryId));
        Index index;
        if (!factory) return index.presets;
        clap12::clap_preset_discovery_indexer_t indexer = {CLAP_VERSION, "krakle-clap-host", "Krakle", "", "1.0",
                                                           &index, Index::Filetype, Index::Location,
                                                           Index::Soundpack, Index::Extension};
        // The initialiser is positional and Text fills three slots with the same signature, so the
        // compiler would not notice if these were reordered. Keep to the struct's field order.
        clap12::clap_preset_discovery_metadata_receiver_t receiver = {
            &index, Index::Error, Index::Begin, Index::PluginId, Index::Soundpack, Index::Flags, Index::Text,
            Index::Text, Index::Times, Index::Text, Index::Extra};
        for (uint32_t i = 0, count = factory->count(factory); i < count; ++i) {
            const clap12::clap_preset_discovery_provider_descriptor_t* descriptor = factory->get_descriptor(factory, i);
            const clap12::clap_preset_discovery_provider_t* provider =
                descriptor ? factory->create(factory, &indexer, descriptor->id) : nullptr;
            if (!provider) continue;
            // Locations belong to one provider and are gathered anew by its init, through
            // Index::Location. The presets are kept, so they accumulate over the providers.
            index.locations.clear();
            if (provider->init(provider)) {
                for (const auto& location : index.locations) {
                    if (location.first == clap12::LOCATION_PLUGIN) {
                        // Reports back through the receiver during the call: Begin adds a preset,
                        // then PluginId completes it.
                        provider->get_metadata(provider, location.first, nullptr, &receiver);
                    }
                }
            }
            // Also reached when init fails, as a created provider must be destroyed either way. It
            // happens while the indexer and index it was given are still alive.
            provider->destroy(provider);
        }
        return index.presets;
    }
    std::unique_ptr<hosts::HostedInstance> Create(size_t index) override {
        const std::vector<PluginInfo> plugins = Plugins();
        if (index >= plugins.size()) return nullptr;
        const clap_plugin* plugin = m_factory->create_plugin(m_factory, &kHost, plugins[index].id.c_str());
        if (!plugin) return nullptr;
        if (!plugin->init(plugin)) {
            // A plug-in whose init fails still has to be destroyed, and no ClapInstance exists yet
            // to do it.
            plugin->destroy(plugin);
            return nullptr;
        }
        return std::make_unique<ClapInstance>(plugin);
    }

private:
    // The indexer's and the metadata receiver's side.
    struct Index {
        std::vector<std::pair<uint32_t, std::string>> locations;  // kind, location
        std::vector<hosts::PresetInfo> presets;

        // The callbacks get their data through pointers to const structs, yet must add to the
        // index. Casting const away is sound because Presets passes the address of its own
        // non-const local.
        static Index* Of(const void* data) { return static_cast<Index*>(const_cast<void*>(data)); }
        static bool Filetype(const clap12::clap_preset_discovery_indexer_t*,
                             const clap12::clap_preset_discovery_filetype_t*) { return true; }
        static bool Location(const clap12::clap_preset_discovery_indexer_t* indexer,
                             const clap12::clap_preset_discovery_location_t* location) {
            // A null location is stored as an empty string, because a std::string cannot be built
            // from null. Presets looks only at the kind.
            Of(indexer->indexer_data)->locations.push_back({location->kind, location->location ? location->location : ""});
            return true;
        }
        static bool Soundpack(const clap12::clap_preset_discovery_indexer_t*,
                              const clap12::clap_preset_discovery_soundpack_t*) { return true; }
        static const void* Extension(const clap12::clap_preset_discovery_indexer_t*, const char*) { return nullptr; }
        static void Error(const clap12::clap_preset_discovery_metadata_receiver_t*, int32_t, const char* message) {
            std::fprintf(stderr, "preset index: %s\n", message ? message : "an error");
        }
        static bool Begin(const clap12::clap_preset_discovery_metadata_receiver_t* receiver, const char* name,
                          const char* key) {
            Of(receiver->receiver_data)->presets.push_back({key ? key : "", name ? name : "", {}});
            return true;
        }
        static void PluginId(const clap12::clap_preset_discovery_metadata_receiver_t* receiver,
                             const clap12::clap_universal_plugin_id_t* id) {
            auto& presets = Of(receiver->receiver_data)->presets;
            // An id belongs to the preset begun last, so one that comes before any Begin is
            // dropped. Ids of other plug-in formats are dropped too, which can leave a preset with
            // an empty plug-in list.
            if (!presets.empty() && id && id->abi && id->id && std::strcmp(id->abi, "clap") == 0) {
                presets.back().plugins.push_back(id->id);
            }
        }
        static void Soundpack(const clap12::clap_preset_discovery_metadata_receiver_t*, const char*) {}
        static void Flags(const clap12::clap_preset_discovery_metadata_receiver_t*, uint32_t) {}
        static void Text(const clap12::clap_preset_discovery_metadata_receiver_t*, const char*) {}
        static void Times(const clap12::clap_preset_discovery_metadata_receiver_t*, clap12::clap_timestamp,
                          clap12::clap_timestamp) {}
        static void Extra(const clap12::clap_preset_discovery_metadata_receiver_t*, const char*, const char*) {}
    };

    std::unique_ptr<hosts::SharedLibrary> m_library;
    const clap_plugin_entry* m_entry = nullptr;
    const clap_plugin_factory* m_factory = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    // Lives until HostMain has returned, and its destruction then shuts the entry down.
    ClapFormat format;
    return hosts::HostMain(argc, argv, format);
}
