// CLAP's preset discovery factory and preset-load extension, as CLAP 1.2
// publishes them (factory/preset-discovery.h, ext/preset-load.h). DPF 1.6
// bundles the CLAP 1.1 headers, which have neither; both are looked up by
// id, so a plug-in built on 1.1 may offer them, and a host that does not
// know them never asks. Declared here in our namespace, member for member
// in CLAP's order, so that they never clash with CLAP's own headers.
#ifndef KRAKLE_DPF_CLAPPRESETAPI_H
#define KRAKLE_DPF_CLAPPRESETAPI_H

#include <clap/plugin.h>
#include <clap/version.h>

#include <cstdint>

namespace krakle_dpf::clap12 {

// The ids, and the last drafts' ids, which have the same layout.
constexpr const char kPresetDiscoveryFactoryId[] = "clap.preset-discovery-factory/2";
constexpr const char kPresetDiscoveryFactoryDraftId[] = "clap.preset-discovery-factory/draft-2";
constexpr const char kPresetLoadId[] = "clap.preset-load/2";
// HostPresetLoad asks for kPresetLoadId first and for this id only when that gives null. Both
// answers are cast to the same struct, which holds only while the two layouts are equal.
constexpr const char kPresetLoadDraftId[] = "clap.preset-load.draft/2";

// The fixed uint32_t base and the lack of a scope let these values go straight into the plain
// uint32_t kind fields and arguments of the C interface.
enum : uint32_t {
    LOCATION_FILE = 0,
    LOCATION_PLUGIN = 1,  // presets inside the plug-in's file: the location is null
};

// Bits to be joined with |, not running numbers: a further flag would be 1u << 1, which is 2. The
// same bit serves a location's flags and the receiver's set_flags.
enum : uint32_t {
    IS_FACTORY_CONTENT = 1u << 0,
};

using clap_timestamp = uint64_t;

struct clap_universal_plugin_id_t {
    const char* abi;  // "clap"
    const char* id;
};

// The host fills this table and a provider calls it from get_metadata. The calls depend on order:
// begin_preset opens a preset, and those that follow describe it until the next begin_preset. Each
// function takes the receiver itself, through which the host gets back to receiver_data. Moving or
// inserting a member would send calls through the wrong pointer.
struct clap_preset_discovery_metadata_receiver_t {
    void* receiver_data;
    void(CLAP_ABI* on_error)(const clap_preset_discovery_metadata_receiver_t*, int32_t os_error, const char* message);
    // False asks the provider to stop, and ProviderMetadata then leaves its loop. The load_key
    // given here is what the host later hands to from_location.
    bool(CLAP_ABI* begin_preset)(const clap_preset_discovery_metadata_receiver_t*, const char* name,
                                 const char* load_key);
    void(CLAP_ABI* add_plugin_id)(const clap_preset_discovery_metadata_receiver_t*,
                                  const clap_universal_plugin_id_t* plugin_id);
    void(CLAP_ABI* set_soundpack_id)(const clap_preset_discovery_metadata_receiver_t*, const char* soundpack_id);
    void(CLAP_ABI* set_flags)(const clap_preset_discovery_metadata_receiver_t*, uint32_t flags);
    void(CLAP_ABI* add_creator)(const clap_preset_discovery_metadata_receiver_t*, const char* creator);
    void(CLAP_ABI* set_description)(const clap_preset_discovery_metadata_receiver_t*, const char* description);
    void(CLAP_ABI* set_timestamps)(const clap_preset_discovery_metadata_receiver_t*, clap_timestamp creation,
                                   clap_timestamp modification);
    void(CLAP_ABI* add_feature)(const clap_preset_discovery_metadata_receiver_t*, const char* feature);
    void(CLAP_ABI* add_extra_info)(const clap_preset_discovery_metadata_receiver_t*, const char* key,
                                   const char* value);
};

struct clap_preset_discovery_filetype_t {
    const char* name;
    const char* description;
    const char* file_extension;
};

// Filled by position in kLocation. Name and location have the same type, so the compiler would not
// notice them swapped. With 8-byte pointers the members lie at 0, 8, 16 and 24, padding included.
struct clap_preset_discovery_location_t {
    uint32_t flags;
    const char* name;
    uint32_t kind;
    const char* location;
};

struct clap_preset_discovery_soundpack_t {
    uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    clap_timestamp release_timestamp;
};

struct clap_preset_discovery_provider_descriptor_t {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
};

// The plug-in's side of discovery: a factory's create returns it, init runs before get_metadata,
// and its own destroy ends it.
struct clap_preset_discovery_provider_t {
    const clap_preset_discovery_provider_descriptor_t* desc;
    // Not const in CLAP's layout, so FactoryCreate has to cast const away to keep the host's
    // indexer here.
    void* provider_data;
    bool(CLAP_ABI* init)(const clap_preset_discovery_provider_t*);
    void(CLAP_ABI* destroy)(const clap_preset_discovery_provider_t*);
    bool(CLAP_ABI* get_metadata)(const clap_preset_discovery_provider_t*, uint32_t location_kind,
                                 const char* location, const clap_preset_discovery_metadata_receiver_t* receiver);
    const void*(CLAP_ABI* get_extension)(const clap_preset_discovery_provider_t*, const char* id);
};

// The host's side of discovery: it is passed to the factory's create, and the provider declares
// what it offers through it during init.
struct clap_preset_discovery_indexer_t {
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    bool(CLAP_ABI* declare_filetype)(const clap_preset_discovery_indexer_t*, const clap_preset_discovery_filetype_t*);
    bool(CLAP_ABI* declare_location)(const clap_preset_discovery_indexer_t*, const clap_preset_discovery_location_t*);
    bool(CLAP_ABI* declare_soundpack)(const clap_preset_discovery_indexer_t*,
                                      const clap_preset_discovery_soundpack_t*);
    const void*(CLAP_ABI* get_extension)(const clap_preset_discovery_indexer_t*, const char* id);
};

struct clap_preset_discovery_factory_t {
    uint32_t(CLAP_ABI* count)(const clap_preset_discovery_factory_t*);
    // Valid indexes run from 0 to count - 1; with a count of 1, only index 0 yields a descriptor
    // here.
    const clap_preset_discovery_provider_descriptor_t*(CLAP_ABI* get_descriptor)(
        const clap_preset_discovery_factory_t*, uint32_t index);
    // The caller owns the provider it gets and gives it back through the provider's destroy. Null
    // means that none was made.
    const clap_preset_discovery_provider_t*(CLAP_ABI* create)(const clap_preset_discovery_factory_t*,
                                                              const clap_preset_discovery_indexer_t* indexer,
                                                              const char* provider_id);
};

// The plug-in's half of preset loading, called by the host; the struct below is the host's half,
// called by the plug-in to report the outcome.
struct clap_plugin_preset_load_t {
    bool(CLAP_ABI* from_location)(const clap_plugin_t* plugin, uint32_t location_kind, const char* location,
                                  const char* load_key);
};

struct clap_host_preset_load_t {
    // os_error is for failures that come from the system; LoadFactoryPreset passes 0 because its
    // failures have no such code.
    void(CLAP_ABI* on_error)(const clap_host_t* host, uint32_t location_kind, const char* location,
                             const char* load_key, int32_t os_error, const char* message);
    void(CLAP_ABI* loaded)(const clap_host_t* host, uint32_t location_kind, const char* location,
                           const char* load_key);
};

}  // namespace krakle_dpf::clap12

#endif
