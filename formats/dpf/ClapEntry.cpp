// The CLAP plug-in's entry: DPF's, with three things changed that DPF 1.6's
// CLAP wrapper does otherwise than a CLAP host means, two in the process call:
// - the timeline frame: DPF takes it from steady_time (a steady sample
//   counter, not the song position). The wrapper passes DPF the song
//   position, in frames, as steady_time whenever the transport carries it
//   (CLAP_TRANSPORT_HAS_SECONDS_TIMELINE); without it DPF sees the host's
//   steady_time as before;
// - parameter events at sample offsets: DPF applies a call's events before
//   it runs the block. The wrapper splits the call at every offset where a
//   parameter event falls, so that each event acts from its own sample:
//   DPF runs each piece as a block of its own, with that piece's events
//   and its buffers, the timeline frame moved on with it;
// and the state extension's load: DPF's loader takes any blob and says it
// loaded; the wrapper's loads only a whole Krakle state, refusing anything
// else (ClapState.h). Added to DPF's: the factory presets through CLAP 1.2's
// preset discovery factory and preset-load extension (ClapPresets.h).
// And two host faults DPF would not survive: a process call while the
// plug-in is not active gets silence in every output channel given (DPF
// would run it before the host gave it its rate), a null one an error; a
// time signature with a numerator of 0 is dropped (DPF divides by it).
// This entry hands the host DPF's factory and plug-ins, each plug-in behind
// that wrapper. Everything else goes to DPF as it came: DPF's own functions,
// extensions included, find their instance through plugin_data, which the
// wrapper shares. Nothing here allocates on the audio thread.
//
// DPF's entry is compiled under the name krakle_dpf_clap_entry (DpfPlugin.cmake).
#include <clap/entry.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>

#include <cmath>
#include <cstring>
#include <new>

#include "formats/dpf/ClapPresets.h"
#include "formats/dpf/ClapState.h"

extern "C" const clap_plugin_entry_t krakle_dpf_clap_entry;

namespace {

struct TimelinePlugin {
    clap_plugin_t plugin;  // first: the host's pointer is the wrapper's
    const clap_plugin_t* dpf;
    const clap_plugin_state_t* dpf_state = nullptr;
    const clap_host_t* host = nullptr;
    double sample_rate = 0.0;
    bool active = false;  // between activate and deactivate: DPF would run before it
};

TimelinePlugin* Of(const clap_plugin_t* plugin) {
    return reinterpret_cast<TimelinePlugin*>(const_cast<clap_plugin_t*>(plugin));
}

bool Init(const clap_plugin_t* plugin) { return Of(plugin)->dpf->init(Of(plugin)->dpf); }

void Destroy(const clap_plugin_t* plugin) {
    TimelinePlugin* wrapper = Of(plugin);
    wrapper->dpf->destroy(wrapper->dpf);
    delete wrapper;
}

bool Activate(const clap_plugin_t* plugin, double sample_rate, uint32_t min_frames, uint32_t max_frames) {
    Of(plugin)->sample_rate = sample_rate;
    Of(plugin)->active = Of(plugin)->dpf->activate(Of(plugin)->dpf, sample_rate, min_frames, max_frames);
    return Of(plugin)->active;
}

void Deactivate(const clap_plugin_t* plugin) {
    Of(plugin)->active = false;
    Of(plugin)->dpf->deactivate(Of(plugin)->dpf);
}
bool StartProcessing(const clap_plugin_t* plugin) { return Of(plugin)->dpf->start_processing(Of(plugin)->dpf); }
void StopProcessing(const clap_plugin_t* plugin) { Of(plugin)->dpf->stop_processing(Of(plugin)->dpf); }
void Reset(const clap_plugin_t* plugin) { Of(plugin)->dpf->reset(Of(plugin)->dpf); }

// A run of a call's input events, [first, first + count), as a list of its own.
struct EventRun {
    clap_input_events_t list;
    const clap_input_events_t* source;
    uint32_t first, count;
};

uint32_t RunSize(const clap_input_events_t* list) { return reinterpret_cast<const EventRun*>(list)->count; }

const clap_event_header_t* RunGet(const clap_input_events_t* list, uint32_t index) {
    const EventRun* run = reinterpret_cast<const EventRun*>(list);
    return index < run->count ? run->source->get(run->source, run->first + index) : nullptr;
}

bool IsParameterEvent(const clap_event_header_t* event) {
    return event && event->space_id == CLAP_CORE_EVENT_SPACE_ID &&
           (event->type == CLAP_EVENT_PARAM_VALUE || event->type == CLAP_EVENT_PARAM_MOD);
}

// The output buffers of a piece: every channel pointer moved on by offset.
// The plug-ins have one output port of one or two channels; more than
// kMaxChannels in all is left unsplit.
constexpr uint32_t kMaxPorts = 2, kMaxChannels = 8;

struct PieceBuffers {
    clap_audio_buffer_t ports[kMaxPorts];
    float* channels[kMaxChannels];
};

bool MoveBuffers(const clap_process_t& process, uint32_t offset, PieceBuffers& piece) {
    if (process.audio_outputs_count > kMaxPorts) return false;
    uint32_t used = 0;
    for (uint32_t p = 0; p < process.audio_outputs_count; ++p) {
        const clap_audio_buffer_t& port = process.audio_outputs[p];
        piece.ports[p] = port;
        if (!port.data32) continue;
        if (port.channel_count > kMaxChannels - used) return false;
        for (uint32_t c = 0; c < port.channel_count; ++c) {
            piece.channels[used + c] = port.data32[c] ? port.data32[c] + offset : nullptr;
        }
        piece.ports[p].data32 = &piece.channels[used];
        used += port.channel_count;
    }
    return true;
}

// Processed while not active (a host's fault): silence in every output
// channel given, and DPF is not called.
clap_process_status Silence(const clap_process_t& process) {
    for (uint32_t p = 0; process.audio_outputs && p < process.audio_outputs_count; ++p) {
        const clap_audio_buffer_t& port = process.audio_outputs[p];
        for (uint32_t c = 0; port.data32 && c < port.channel_count; ++c) {
            if (port.data32[c]) std::memset(port.data32[c], 0, sizeof(float) * process.frames_count);
        }
    }
    return CLAP_PROCESS_CONTINUE;
}

// The song position in frames: round(seconds x rate); the seconds' fixed
// point (2^31 a second) resolves far below a frame at every rate.
clap_process_status Process(const clap_plugin_t* plugin, const clap_process_t* process) {
    const TimelinePlugin* wrapper = Of(plugin);
    if (!process) return CLAP_PROCESS_ERROR;
    if (!wrapper->active) return Silence(*process);
    clap_process_t placed = *process;
    const clap_event_transport_t* transport = process->transport;
    // DPF divides by the time signature's numerator: a 0 there is dropped.
    clap_event_transport_t unsigned_transport;
    if (transport && (transport->flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) && transport->tsig_num == 0) {
        unsigned_transport = *transport;
        unsigned_transport.flags &= ~static_cast<uint32_t>(CLAP_TRANSPORT_HAS_TIME_SIGNATURE);
        placed.transport = &unsigned_transport;
    }
    if (transport && (transport->flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) && wrapper->sample_rate > 0.0) {
        const double frame = std::nearbyint(static_cast<double>(transport->song_pos_seconds) /
                                            static_cast<double>(CLAP_SECTIME_FACTOR) * wrapper->sample_rate);
        // Before the timeline's start (or beyond any frame): DPF's frame 0.
        placed.steady_time = frame >= 0.0 && frame < 9.0e18 ? static_cast<int64_t>(frame) : -1;
    }
    const clap_input_events_t* in = process->in_events;
    const uint32_t count = in ? in->size(in) : 0;
    // The first parameter event past the call's first sample, if any: no
    // split without one (the usual call).
    uint32_t split = count;
    for (uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* event = in->get(in, i);
        if (IsParameterEvent(event) && event->time > 0 && event->time < process->frames_count) {
            split = i;
            break;
        }
    }
    if (split == count || process->audio_inputs_count != 0) return wrapper->dpf->process(wrapper->dpf, &placed);

    // Pieces [start, end): each takes the events up to its start (the host
    // gives them in time order), the next piece starts at the next
    // parameter event's sample.
    clap_process_status status = CLAP_PROCESS_CONTINUE;
    uint32_t first = 0, start = 0;
    while (start < process->frames_count) {
        uint32_t next = first;
        while (next < count) {
            const clap_event_header_t* event = in->get(in, next);
            if (event && event->time > start && IsParameterEvent(event)) break;
            ++next;
        }
        const clap_event_header_t* boundary = next < count ? in->get(in, next) : nullptr;
        const uint32_t end = boundary && boundary->time < process->frames_count ? boundary->time : process->frames_count;
        if (end == process->frames_count) next = count;  // whatever is left goes with the last piece
        PieceBuffers buffers;
        if (!MoveBuffers(*process, start, buffers)) return wrapper->dpf->process(wrapper->dpf, &placed);
        EventRun run = {{nullptr, RunSize, RunGet}, in, first, next - first};
        run.list.ctx = &run;
        clap_process_t piece = placed;
        piece.frames_count = end - start;
        if (placed.steady_time >= 0) piece.steady_time = placed.steady_time + start;
        piece.audio_outputs = buffers.ports;
        piece.in_events = &run.list;
        status = wrapper->dpf->process(wrapper->dpf, &piece);
        if (status == CLAP_PROCESS_ERROR) return status;
        first = next;
        start = end;
    }
    return status;
}

bool StateSave(const clap_plugin_t* plugin, const clap_ostream_t* stream) {
    return Of(plugin)->dpf_state->save(Of(plugin)->dpf, stream);
}

bool StateLoad(const clap_plugin_t* plugin, const clap_istream_t* stream) {
    return krakle_dpf::LoadCheckedState(*Of(plugin)->dpf_state, Of(plugin)->dpf, stream);
}

const clap_plugin_state_t kState = {StateSave, StateLoad};

bool PresetFromLocation(const clap_plugin_t* plugin, uint32_t kind, const char* location, const char* key) {
    const TimelinePlugin* wrapper = Of(plugin);
    return wrapper->dpf_state &&
           krakle_dpf::LoadFactoryPreset(wrapper->host, *wrapper->dpf_state, wrapper->dpf, kind, location, key);
}

const krakle_dpf::clap12::clap_plugin_preset_load_t kPresetLoad = {PresetFromLocation};

// A null id is no extension (DPF would compare it).
const void* GetExtension(const clap_plugin_t* plugin, const char* id) {
    if (!id) return nullptr;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return Of(plugin)->dpf_state ? &kState : nullptr;
    if (std::strcmp(id, krakle_dpf::clap12::kPresetLoadId) == 0 ||
        std::strcmp(id, krakle_dpf::clap12::kPresetLoadDraftId) == 0) {
        return Of(plugin)->dpf_state ? &kPresetLoad : nullptr;
    }
    return Of(plugin)->dpf->get_extension(Of(plugin)->dpf, id);
}

void OnMainThread(const clap_plugin_t* plugin) { Of(plugin)->dpf->on_main_thread(Of(plugin)->dpf); }

const clap_plugin_factory_t* g_dpf_factory = nullptr;

uint32_t PluginCount(const clap_plugin_factory_t*) { return g_dpf_factory->get_plugin_count(g_dpf_factory); }

const clap_plugin_descriptor_t* PluginDescriptor(const clap_plugin_factory_t*, uint32_t index) {
    return g_dpf_factory->get_plugin_descriptor(g_dpf_factory, index);
}

const clap_plugin_t* CreatePlugin(const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
    const clap_plugin_t* dpf = g_dpf_factory->create_plugin(g_dpf_factory, host, id);
    if (!dpf) return nullptr;
    auto* wrapper = new (std::nothrow) TimelinePlugin;
    if (!wrapper) {
        dpf->destroy(dpf);
        return nullptr;
    }
    wrapper->dpf = dpf;
    wrapper->host = host;
    // DPF's get_extension is a table look-up, the same before init as after.
    wrapper->dpf_state = static_cast<const clap_plugin_state_t*>(dpf->get_extension(dpf, CLAP_EXT_STATE));
    wrapper->plugin = {dpf->desc,        dpf->plugin_data, Init,   Destroy,     Activate,     Deactivate,
                       StartProcessing, StopProcessing,   Reset,  Process,     GetExtension, OnMainThread};
    return &wrapper->plugin;
}

const clap_plugin_factory_t kFactory = {PluginCount, PluginDescriptor, CreatePlugin};

bool EntryInit(const char* path) { return krakle_dpf_clap_entry.init(path); }
void EntryDeinit() { krakle_dpf_clap_entry.deinit(); }

const void* EntryFactory(const char* id) {
    if (!id) return nullptr;
    if (std::strcmp(id, krakle_dpf::clap12::kPresetDiscoveryFactoryId) == 0 ||
        std::strcmp(id, krakle_dpf::clap12::kPresetDiscoveryFactoryDraftId) == 0) {
        const void* plugins = krakle_dpf_clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID);
        return plugins ? krakle_dpf::PresetDiscoveryFactory(static_cast<const clap_plugin_factory_t*>(plugins))
                       : nullptr;
    }
    const void* factory = krakle_dpf_clap_entry.get_factory(id);
    if (!factory || std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) != 0) return factory;
    g_dpf_factory = static_cast<const clap_plugin_factory_t*>(factory);
    return &kFactory;
}

}  // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, EntryInit, EntryDeinit, EntryFactory};
