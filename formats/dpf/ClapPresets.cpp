/*
 * Lets a host browse the built-in presets and load one by key. For browsing,
 * PresetDiscoveryFactory returns a static factory, FactoryCreate ties a new provider to the host's
 * indexer, ProviderInit declares the location and ProviderMetadata reports the presets. Loading
 * needs no provider: LoadFactoryPreset matches the key against the same kFactoryPresets ids and
 * turns the match's index into a small DPF state. The two halves share only that table, so an id
 * must mean the same in both.
 */
#include "formats/dpf/ClapPresets.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "FactoryPresets.h"
#include "formats/dpf/ClapBufferStream.h"

namespace krakle_dpf {

namespace {

using namespace clap12;

// Borrowed, never freed here, so it must outlive every provider. While it is null, presets are
// still reported, but with no plug-in ids.
const clap_plugin_factory_t* g_plugins = nullptr;

const clap_preset_discovery_provider_descriptor_t kProviderDescriptor = {
    CLAP_VERSION_INIT, "org.krakle.factory-presets", "Krakle factory presets", "The Krakle developers"};

// Static, so the pointer given to declare_location stays good after ProviderInit returns.
const clap_preset_discovery_location_t kLocation = {IS_FACTORY_CONTENT, "Krakle factory presets", LOCATION_PLUGIN,
                                                    nullptr};

// Undoes the cast in FactoryCreate, so it is right only for providers made there.
const clap_preset_discovery_indexer_t* IndexerOf(const clap_preset_discovery_provider_t* provider) {
    return static_cast<const clap_preset_discovery_indexer_t*>(provider->provider_data);
}

bool ProviderInit(const clap_preset_discovery_provider_t* provider) {
    const clap_preset_discovery_indexer_t* indexer = IndexerOf(provider);
    return indexer->declare_location && indexer->declare_location(indexer, &kLocation);
}

// Pairs with the new in FactoryCreate. The descriptor is static and the indexer is the host's, so
// neither is freed.
void ProviderDestroy(const clap_preset_discovery_provider_t* provider) { delete provider; }

bool ProviderMetadata(const clap_preset_discovery_provider_t*, uint32_t kind, const char*,
                      const clap_preset_discovery_metadata_receiver_t* receiver) {
    if (kind != LOCATION_PLUGIN || !receiver || !receiver->begin_preset) return false;
    for (const FactoryPreset& preset : kFactoryPresets) {
        // Without begin_preset there is nothing to describe, hence the check above, while the
        // other callbacks may be null. A refusal ends the list early but still counts as success.
        if (!receiver->begin_preset(receiver, preset.label, preset.id)) break;
        const uint32_t count = g_plugins ? g_plugins->get_plugin_count(g_plugins) : 0;
        for (uint32_t i = 0; i < count && receiver->add_plugin_id; ++i) {
            const clap_plugin_descriptor_t* plugin = g_plugins->get_plugin_descriptor(g_plugins, i);
            if (!plugin || !plugin->id) continue;
            // Lives on the stack for one pass of the loop, so the pointer is good only during the
            // call.
            const clap_universal_plugin_id_t id = {"clap", plugin->id};
            receiver->add_plugin_id(receiver, &id);
        }
        if (receiver->set_flags) receiver->set_flags(receiver, IS_FACTORY_CONTENT);
        if (receiver->add_creator) receiver->add_creator(receiver, kProviderDescriptor.vendor);
        if (receiver->set_description) receiver->set_description(receiver, preset.comment);
    }
    return true;
}

const void* ProviderExtension(const clap_preset_discovery_provider_t*, const char*) { return nullptr; }

uint32_t FactoryCount(const clap_preset_discovery_factory_t*) { return 1; }

const clap_preset_discovery_provider_descriptor_t* FactoryDescriptor(const clap_preset_discovery_factory_t*,
                                                                     uint32_t index) {
    return index == 0 ? &kProviderDescriptor : nullptr;
}

const clap_preset_discovery_provider_t* FactoryCreate(const clap_preset_discovery_factory_t*,
                                                      const clap_preset_discovery_indexer_t* indexer,
                                                      const char* id) {
    if (!indexer || !id || std::strcmp(id, kProviderDescriptor.id) != 0) return nullptr;
    // Filled by position, in the struct's member order. The nothrow form turns a failed allocation
    // into null, which the host sees as no provider.
    return new (std::nothrow) clap_preset_discovery_provider_t{
        &kProviderDescriptor, const_cast<clap_preset_discovery_indexer_t*>(indexer),
        ProviderInit, ProviderDestroy, ProviderMetadata, ProviderExtension};
}

const clap_preset_discovery_factory_t kFactory = {FactoryCount, FactoryDescriptor, FactoryCreate};

// Program index's state as DPF's loader reads it: its program field alone.
bool LoadProgram(const clap_plugin_state_t& dpf_state, const clap_plugin_t* dpf, unsigned index) {
    char state[48];
    // The %c arguments write real zero bytes, so only snprintf's result gives the length; strlen
    // would stop at 15. For index 3 that is 15 + 1 + 1 + 1 + 1 = 19 bytes, and 20 go to the loader
    // with the closing zero.
    const int length = std::snprintf(state, sizeof state, "__dpf_program__%c%u%c\xfe", 0, index, 0);
    // snprintf returns the length it wanted, so a result of 48 or more means the text was cut.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof state) return false;
    ClapBufferStream bytes(state, static_cast<size_t>(length) + 1);  // with the zero DPF writes last
    // This must be DPF's own load: IsKrakleState demands every parameter and would refuse a state
    // with the program alone.
    return dpf_state.load && dpf_state.load(dpf, bytes.Stream());
}

const clap_host_preset_load_t* HostPresetLoad(const clap_host_t* host) {
    if (!host || !host->get_extension) return nullptr;
    const void* extension = host->get_extension(host, kPresetLoadId);
    if (!extension) extension = host->get_extension(host, kPresetLoadDraftId);
    return static_cast<const clap_host_preset_load_t*>(extension);
}

}  // namespace

const clap_preset_discovery_factory_t* PresetDiscoveryFactory(const clap_plugin_factory_t* plugins) noexcept {
    // A null argument leaves the slot open for a later call; once it is set, later arguments are
    // ignored.
    if (!g_plugins) g_plugins = plugins;
    return &kFactory;
}

bool LoadFactoryPreset(const clap_host_t* host, const clap_plugin_state_t& dpf_state, const clap_plugin_t* dpf,
                       uint32_t location_kind, const char* location, const char* load_key) noexcept {
    bool loaded = false;
    if (location_kind == LOCATION_PLUGIN && load_key) {
        // The position in kFactoryPresets is the program number DPF receives, so the table's order
        // matters as well as its ids.
        for (unsigned i = 0; i < kFactoryPresetCount && !loaded; ++i) {
            if (std::strcmp(load_key, kFactoryPresets[i].id) == 0) loaded = LoadProgram(dpf_state, dpf, i);
        }
    }
    // Runs after the load attempt, and also for a wrong kind or a null key, so the host hears of
    // refusals too. A host without the extension just gets the return value.
    if (const clap_host_preset_load_t* notify = HostPresetLoad(host)) {
        if (loaded && notify->loaded) notify->loaded(host, location_kind, location, load_key);
        if (!loaded && notify->on_error) {
            notify->on_error(host, location_kind, location, load_key, 0, "no such Krakle factory preset");
        }
    }
    return loaded;
}

}  // namespace krakle_dpf
