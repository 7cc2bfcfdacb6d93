// What DPF's VST3 and CLAP wrappers are told about Krakle (DistrhoPluginInfo.h
// is the name DPF includes). The ids here are what hosts save in their
// sessions: they never change.
#ifndef KRAKLE_DPF_MONO_DISTRHOPLUGININFO_H
#define KRAKLE_DPF_MONO_DISTRHOPLUGININFO_H

#include "formats/dpf/DistrhoPluginCommon.h"

#define DISTRHO_PLUGIN_NAME "Krakle"
#define DISTRHO_PLUGIN_URI "urn:krakle:dpf:krakle"
#define DISTRHO_PLUGIN_CLAP_ID "org.krakle.krakle"
#define DISTRHO_PLUGIN_NUM_OUTPUTS 1
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "utility", "mono"

#endif
