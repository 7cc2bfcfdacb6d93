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

// Texts for a JSON document, which must be UTF-8: valid UTF-8 as it is, and
// each byte that is not part of it as the Latin-1 character of that byte
// (U+0080 to U+00FF: what a cp1252 or Latin-1 text mostly means), with a note
// naming the field and the first such byte.
class JsonTexts {
public:
    nlohmann::ordered_json operator()(const std::string& bytes, const std::string& field);
    // "module.about: byte 17 and 2 more are not UTF-8; given as Latin-1 characters"
    const std::vector<std::string>& notes() const { return m_notes; }

private:
    std::vector<std::string> m_notes;
};

// {"library", "module": {index, name, identifier, flags, about}, "pins": [...]};
// texts a pin leaves unset are null.
nlohmann::ordered_json ModuleJson(const ModuleDescription& module, JsonTexts& texts);

nlohmann::ordered_json StatsJson(const SampleStats& stats, const Histogram& histogram);

// {"file", "rate", "channels", "frames", "format", "comment", "channel_stats": [...]}
nlohmann::ordered_json AudioFileJson(const std::string& path, const AudioFileInfo& audio,
                                     const std::vector<SampleStats>& stats, const std::vector<Histogram>& histograms,
                                     JsonTexts& texts);

// The document as text, two spaces an indent; never fails.
std::string JsonDocument(const nlohmann::ordered_json& document);

}  // namespace zthost

#endif
