/*
 * Copies a pin description into strings of its own and reads the default text as a number.
 */
#include "host/testhost/PinInfo.h"

#include <cstdlib>

namespace testhost {

double PinInfo::DefaultValue() const {
    if (!has_default) return 0.0;
    const char* begin = default_text.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin == '\0') return 0.0;
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // strtod leaves end at begin when it finds no number.
    if (end == begin) return 0.0;
    while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
    // Anything left over rejects the whole text: "0.5 " gives 0.5, but "0.5x" gives 0.
    return *end == '\0' ? value : 0.0;
}

PinInfo PinInfo::Of(int32_t index, const PinProperties& properties) {
    PinInfo pin;
    pin.index = index;
    pin.name = properties.name ? properties.name : "";
    pin.direction = properties.direction;
    pin.datatype = properties.datatype;
    // The flag keeps a null text apart from an empty one, as both leave default_text empty.
    pin.has_default = properties.default_text != nullptr;
    if (pin.has_default) pin.default_text = properties.default_text;
    pin.has_extra = properties.extra_text != nullptr;
    if (pin.has_extra) pin.extra_text = properties.extra_text;
    pin.flags = properties.flags;
    pin.value_address = properties.value_address;
    return pin;
}

}  // namespace testhost
