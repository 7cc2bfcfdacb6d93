// The factory presets (formats/presets/presets.json) for CLAP hosts that
// know CLAP 1.2's preset discovery and preset-load (ClapPresetApi.h): the
// plug-in file's preset discovery factory has one provider, whose presets
// live inside the plug-in file (LOCATION_PLUGIN, no location), one per
// factory preset, named by its label, keyed by its id, with its comment as
// the description, for every plug-in of the file; the plug-in's preset-load
// extension loads one by that key. A host that knows neither (every CLAP
// 1.1 host) sees no presets, as before.
#ifndef KRAKLE_DPF_CLAPPRESETS_H
#define KRAKLE_DPF_CLAPPRESETS_H

#include <clap/ext/state.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>

#include <cstdint>

#include "formats/dpf/ClapPresetApi.h"

namespace krakle_dpf {

// The file's preset discovery factory; plugins is the file's plug-in
// factory (the presets apply to each of its plug-ins). The first call's
// plugins are kept.
const clap12::clap_preset_discovery_factory_t* PresetDiscoveryFactory(const clap_plugin_factory_t* plugins) noexcept;

// Loads the factory preset whose id is load_key (location_kind
// LOCATION_PLUGIN) into the DPF plug-in dpf, through its state loader: a
// state of that program alone, so that DPF calls the plug-in's loadProgram
// (Gain, Range, Sparse and Level set; the seed, Follow timeline, Allow
// overs and Bypass kept) and tells the host that the values changed. Any
// other kind or key is refused (false) and nothing changes. The host's
// preset-load extension, if it has one, hears of either (loaded, on_error).
bool LoadFactoryPreset(const clap_host_t* host, const clap_plugin_state_t& dpf_state, const clap_plugin_t* dpf,
                       uint32_t location_kind, const char* location, const char* load_key) noexcept;

}  // namespace krakle_dpf

#endif
