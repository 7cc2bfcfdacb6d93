// The CLAP plug-in's entry: DPF's, with one thing changed. DPF 1.6's CLAP
// wrapper takes the timeline frame from the process call's steady_time (a
// steady sample counter, not the song position), so a CLAP host's transport
// would not place the noise on the timeline. This entry hands the host DPF's
// factory and plug-ins, each plug-in behind a small wrapper whose process
// call passes DPF the song position, in frames, as steady_time whenever the
// transport carries it (CLAP_TRANSPORT_HAS_SECONDS_TIMELINE); without it DPF
// sees the host's steady_time as before. Everything else goes to DPF as it
// came: DPF's own functions, extensions included, find their instance
// through plugin_data, which the wrapper shares.
//
// DPF's entry is compiled under the name krakle_dpf_clap_entry (DpfPlugin.cmake).
#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cmath>
#include <cstring>
#include <new>

extern "C" const clap_plugin_entry_t krakle_dpf_clap_entry;

namespace {

struct TimelinePlugin {
    clap_plugin_t plugin;  // first: the host's pointer is the wrapper's
    const clap_plugin_t* dpf;
    double sample_rate = 0.0;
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
    return Of(plugin)->dpf->activate(Of(plugin)->dpf, sample_rate, min_frames, max_frames);
}

void Deactivate(const clap_plugin_t* plugin) { Of(plugin)->dpf->deactivate(Of(plugin)->dpf); }
bool StartProcessing(const clap_plugin_t* plugin) { return Of(plugin)->dpf->start_processing(Of(plugin)->dpf); }
void StopProcessing(const clap_plugin_t* plugin) { Of(plugin)->dpf->stop_processing(Of(plugin)->dpf); }
void Reset(const clap_plugin_t* plugin) { Of(plugin)->dpf->reset(Of(plugin)->dpf); }

// The song position in frames: round(seconds x rate); the seconds' fixed
// point (2^31 a second) resolves far below a frame at every rate.
clap_process_status Process(const clap_plugin_t* plugin, const clap_process_t* process) {
    const TimelinePlugin* wrapper = Of(plugin);
    const clap_event_transport_t* transport = process ? process->transport : nullptr;
    if (!transport || !(transport->flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) || !(wrapper->sample_rate > 0.0)) {
        return wrapper->dpf->process(wrapper->dpf, process);
    }
    clap_process_t placed = *process;
    const double frame = std::nearbyint(static_cast<double>(transport->song_pos_seconds) /
                                        static_cast<double>(CLAP_SECTIME_FACTOR) * wrapper->sample_rate);
    // Before the timeline's start (or beyond any frame): DPF's frame 0.
    placed.steady_time = frame >= 0.0 && frame < 9.0e18 ? static_cast<int64_t>(frame) : -1;
    return wrapper->dpf->process(wrapper->dpf, &placed);
}

const void* GetExtension(const clap_plugin_t* plugin, const char* id) {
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
    wrapper->plugin = {dpf->desc,        dpf->plugin_data, Init,   Destroy,     Activate,     Deactivate,
                       StartProcessing, StopProcessing,   Reset,  Process,     GetExtension, OnMainThread};
    return &wrapper->plugin;
}

const clap_plugin_factory_t kFactory = {PluginCount, PluginDescriptor, CreatePlugin};

bool EntryInit(const char* path) { return krakle_dpf_clap_entry.init(path); }
void EntryDeinit() { krakle_dpf_clap_entry.deinit(); }

const void* EntryFactory(const char* id) {
    const void* factory = krakle_dpf_clap_entry.get_factory(id);
    if (!factory || std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) != 0) return factory;
    g_dpf_factory = static_cast<const clap_plugin_factory_t*>(factory);
    return &kFactory;
}

}  // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, EntryInit, EntryDeinit, EntryFactory};
