// The JSON documents of `info --json` and `stats --json` (nlohmann-json).
#ifndef ZTHOST_JSONOUTPUT_H
#define ZTHOST_JSONOUTPUT_H

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "AudioFile.h"
#include "Histogram.h"
#include "ModuleDescription.h"
#include "SampleStats.h"

namespace zthost {

// {"library", "module": {index, name, identifier, flags, about}, "pins": [...]};
// texts a pin leaves unset are null.
nlohmann::ordered_json ModuleJson(const ModuleDescription& module);

nlohmann::ordered_json StatsJson(const SampleStats& stats, const Histogram& histogram);

// {"file", "rate", "channels", "frames", "format", "comment", "channel_stats": [...]}
nlohmann::ordered_json AudioFileJson(const std::string& path, const AudioFileInfo& audio,
                             const std::vector<SampleStats>& stats, const std::vector<Histogram>& histograms);

}  // namespace zthost

#endif
