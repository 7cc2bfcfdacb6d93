/*
 * Turns finished descriptions and statistics into JSON values without computing anything itself.
 * AudioFileJson nests one StatsJson object for each channel, and ModuleJson one object for each
 * pin. The ordered_json type keeps the keys in the order written here, so reordering the lines
 * changes the output.
 */
#include "JsonOutput.h"

#include <cmath>

namespace zthost {
namespace {

// JSON has no infinity: a number when finite, null otherwise.
nlohmann::ordered_json Number(double value) { return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(); }

}  // namespace

nlohmann::ordered_json ModuleJson(const ModuleDescription& module) {
    // Starting from an explicit array makes a module without pins give [] and not null.
    nlohmann::ordered_json pins = nlohmann::ordered_json::array();
    for (const testhost::PinInfo& pin : module.pins) {
        // Null tells an unset text from one that is set but empty. The numeric datatype goes along
        // with its name because unrecognised codes share the name "unknown".
        pins.push_back({{"index", pin.index},
                        {"name", pin.name},
                        {"direction", DirectionName(pin.direction)},
                        {"datatype", pin.datatype},
                        {"datatype_name", DataTypeName(pin.datatype)},
                        {"default_text", pin.has_default ? nlohmann::ordered_json(pin.default_text) : nlohmann::ordered_json()},
                        {"extra_text", pin.has_extra ? nlohmann::ordered_json(pin.extra_text) : nlohmann::ordered_json()},
                        {"flags", pin.flags}});
    }
    return {{"library", module.library},
            {"module",
             {{"index", module.index},
              {"name", module.name},
              {"identifier", module.identifier},
              {"flags", module.flags},
              {"about", module.about}}},
            {"pins", pins}};
}

nlohmann::ordered_json StatsJson(const SampleStats& stats, const Histogram& histogram) {
    // The levels sent through Number keep their key even when they are null, so the set of keys is
    // the same for every channel. Bin edges follow from low, high and the number of counts: with
    // -1, 1 and 4 counts, the third bin starts at 0 and ends at 0.5.
    return {{"frames", stats.count()},
            {"peak", Number(stats.peak())},
            {"rms", Number(stats.rms())},
            {"min", Number(stats.min())},
            {"max", Number(stats.max())},
            {"zeros", stats.zeros()},
            {"zero_fraction", stats.zero_fraction()},
            {"nan", stats.nans()},
            {"infinite", stats.infinities()},
            {"subnormal", stats.subnormals()},
            {"clips", stats.clips()},
            {"histogram", {{"low", histogram.low}, {"high", histogram.high}, {"counts", histogram.counts}}}};
}

nlohmann::ordered_json AudioFileJson(const std::string& path, const AudioFileInfo& audio,
                             const std::vector<SampleStats>& stats, const std::vector<Histogram>& histograms) {
    nlohmann::ordered_json channels = nlohmann::ordered_json::array();
    // Statistics and histograms are paired by index, so histograms needs at least as many entries
    // as stats.
    for (size_t c = 0; c < stats.size(); ++c) channels.push_back(StatsJson(stats[c], histograms[c]));
    return {{"file", path},
            {"rate", audio.rate},
            {"channels", audio.channels},
            {"frames", audio.frames},
            {"format", audio.format_name},
            {"comment", audio.comment},
            {"channel_stats", channels}};
}

}  // namespace zthost
