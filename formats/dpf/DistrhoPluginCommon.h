// What DPF's wrappers are told of both Krakle plug-ins alike; each one's
// DistrhoPluginInfo.h adds its names, ids and outputs.
#ifndef KRAKLE_DPF_DISTRHOPLUGINCOMMON_H
#define KRAKLE_DPF_DISTRHOPLUGINCOMMON_H

#define DISTRHO_PLUGIN_BRAND "Krakle"
#define DISTRHO_PLUGIN_NUM_INPUTS 0
#define DISTRHO_PLUGIN_HAS_UI 0
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
#define DISTRHO_PLUGIN_IS_SYNTH 0
#define DISTRHO_PLUGIN_WANT_TIMEPOS 1
#define DISTRHO_PLUGIN_WANT_LATENCY 1
#define DISTRHO_PLUGIN_WANT_PROGRAMS 1
// The host's saved state (CLAP's state extension): the parameters, the seed among them.
#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_WANT_FULL_STATE 0

// A noise generator: no audio input, no notes.
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Generator"

#endif
