// The plug-ins' URIs: URNs of our own, the same as in manifest.ttl.in.
#ifndef KRAKLE_FORMATS_LV2_PLUGINURIS_H
#define KRAKLE_FORMATS_LV2_PLUGINURIS_H

namespace krakle_lv2 {

// Gain, Range and Sparse as audio inputs, like the ZT module: raw samples,
// for CV-style use.
constexpr const char* kPerSampleUri = "urn:krakle:lv2:krakle";
// Gain, Range and Sparse as controls, with a level and a limit, for DAWs.
constexpr const char* kControlsUri = "urn:krakle:lv2:krakle-controls";
// The controls plug-in with two outputs from two independent sequences.
constexpr const char* kStereoUri = "urn:krakle:lv2:krakle-stereo";

}  // namespace krakle_lv2

#endif
