/*
 * Works out what feeds each float input of a module. ResolvePinSettings first gives every such pin
 * its default, then lets each setting replace the source of the pin that FindPin returns. The
 * from_default flag also serves as the mark that a pin has not been set yet.
 */
#include "PinSettings.h"

#include <algorithm>
#include <cctype>

#include "NumberText.h"
#include "ZthostError.h"

namespace zthost {
namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// Names are tried before indexes, so a pin called "2" wins over the pin at index 2, and of two
// pins with equal names the first is taken. The result refers into module.pins and lives no longer
// than that.
const testhost::PinInfo& FindPin(const ModuleDescription& module, const std::string& name) {
    for (const testhost::PinInfo& pin : module.pins)
        if (Lower(pin.name) == Lower(name)) return pin;
    const auto index = ParseNumber(name);
    if (index && *index >= 0 && *index == static_cast<double>(static_cast<int32_t>(*index)) &&
        static_cast<size_t>(*index) < module.pins.size())
        return module.pins[static_cast<size_t>(*index)];
    throw ZthostError("unknown pin '" + name + "'; the pins of " +
                      (module.name.empty() ? std::string("the module") : module.name) + " are: " +
                      module.PinList());
}

std::vector<PinFeed> ResolvePinSettings(const ModuleDescription& module,
                                        const std::vector<std::string>& settings, bool allow_nonfinite) {
    std::vector<PinFeed> feeds;
    for (const testhost::PinInfo& pin : module.pins) {
        if (!pin.IsAudioInput()) continue;
        PinFeed feed;
        feed.pin = pin.index;
        feed.name = pin.name;
        feed.source = PinSource::Constant(pin.DefaultValue());
        feed.from_default = true;
        feeds.push_back(feed);
    }
    for (const std::string& setting : settings) {
        // The split is at the first equals sign, so "In=take=2.wav" sets In to "take=2.wav".
        const size_t equals = setting.find('=');
        if (equals == std::string::npos || equals == 0)
            throw ZthostError("--set " + setting + ": expected NAME=VALUE");
        const std::string name = setting.substr(0, equals);
        const testhost::PinInfo& pin = FindPin(module, name);
        auto feed = std::find_if(feeds.begin(), feeds.end(), [&](const PinFeed& f) { return f.pin == pin.index; });
        // The pin exists but was given no feed above, so it is an output or not a float.
        if (feed == feeds.end())
            throw ZthostError("--set " + setting + ": pin " + std::to_string(pin.index) + " '" + pin.name +
                              "' is an " + DirectionName(pin.direction) + " of type " +
                              DataTypeName(pin.datatype) + "; only float inputs can be set");
        // Both spellings of a pin lead to the same feed, so "Gain=1" with "0=2" is caught as well
        // when Gain is pin 0.
        if (!feed->from_default)
            throw ZthostError("--set " + setting + ": pin '" + pin.name + "' is set twice");
        try {
            feed->source = PinSource::Parse(setting.substr(equals + 1), allow_nonfinite);
        } catch (const ZthostError& error) {
            throw ZthostError("--set " + setting + ": " + error.what());
        }
        feed->from_default = false;
    }
    return feeds;
}

}  // namespace zthost
