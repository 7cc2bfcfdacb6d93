// A pin as its description (MOD_GET_PIN_PROPERTIES) gives it, texts copied.
#ifndef HOST_TESTHOST_PININFO_H
#define HOST_TESTHOST_PININFO_H

#include <cstdint>
#include <string>

#include "boundary/PinProperties.h"

namespace testhost {

struct PinInfo {
    int32_t index = 0;
    std::string name;
    int32_t direction = 0;
    int32_t datatype = 0;
    bool has_default = false;
    std::string default_text;
    bool has_extra = false;
    std::string extra_text;
    int32_t flags = 0;
    void* value_address = nullptr;

    // The value a host feeds the pin when nothing else is set: its default
    // text as a number (blanks around it allowed), or 0 when it has no
    // default text or the text is not a number, as an unset input reads 0.
    double DefaultValue() const;
    // The pin carries float samples in or out through a bound buffer.
    bool IsAudioInput() const { return direction == PIN_INPUT && datatype == DT_FSAMPLE; }
    bool IsAudioOutput() const { return direction == PIN_OUTPUT && datatype == DT_FSAMPLE; }

    // Fills the fields from a description, copying its texts.
    static PinInfo Of(int32_t index, const PinProperties& properties);
};

}  // namespace testhost

#endif
