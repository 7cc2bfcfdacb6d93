// What DPF's VST3 and CLAP wrappers are told about Krakle Stereo (DistrhoPluginInfo.h
// is the name DPF includes). The ids here are what hosts save in their
// sessions: they never change.
#ifndef KRAKLE_DPF_STEREO_DISTRHOPLUGININFO_H
#define KRAKLE_DPF_STEREO_DISTRHOPLUGININFO_H

#include "formats/dpf/DistrhoPluginCommon.h"

#define DISTRHO_PLUGIN_NAME "Krakle Stereo"
#define DISTRHO_PLUGIN_URI "urn:krakle:dpf:krakle-stereo"
#define DISTRHO_PLUGIN_CLAP_ID "org.krakle.krakle-stereo"
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "utility", "stereo"

#endif
