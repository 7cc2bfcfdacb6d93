// The pin descriptions as a host reads them, each mistake named: a gap in
// the pin numbers, a field GetPinProperties never writes (an input's
// default text included; the fields a pin may leave to the host are named), a default text no
// tool can read as a number, no audio output, a pin that carries no samples.
// The first two fail (a host cannot use the pins as described); the others
// warn, since a module may mean them.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/validate/Checks.h"
#include "host/validate/ModuleRig.h"

namespace ztvalidate {
namespace {

constexpr unsigned char kPattern = 0xA5;
// How far past the first undescribed index the check still asks.
constexpr int32_t kLookPast = 64;

std::string PinLabel(const testhost::PinInfo& pin) {
    return "pin " + std::to_string(pin.index) + (pin.name.empty() ? "" : " \"" + pin.name + "\"");
}

// A finite number, blanks around it allowed: what the tools read a default as.
bool IsPlainNumber(const std::string& text) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin == '\0') return false;
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(value)) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
    return *end == '\0';
}

std::string DataTypeName(int32_t datatype) {
    switch (datatype) {
        case DT_LOCAL16: return "DT_LOCAL16 (0)";
        case DT_NOSTORE1: return "DT_NOSTORE1 (1)";
        case DT_NOSTORE2: return "DT_NOSTORE2 (2)";
        case DT_NOSTORE3: return "DT_NOSTORE3 (3)";
        case DT_LOCAL8: return "DT_LOCAL8 (4)";
        case DT_FSAMPLE: return "DT_FSAMPLE (5)";
        case DT_LOCAL32: return "DT_LOCAL32 (6)";
    }
    return "an unknown data type (" + std::to_string(datatype) + ")";
}

}  // namespace

void CheckPinDescriptions(CheckContext& context) {
    const ModuleInfo& info = context.info;
    Findings& findings = context.findings;
    auto rig = ModuleRig::Create(context.library, info);
    if (!rig) return findings.Fail("makeModule refused");
    const int32_t described = static_cast<int32_t>(info.pins.size());

    // Numbered 0..N-1: nothing is described past the first gap.
    for (int32_t index = described + 1; index <= described + kLookPast; ++index) {
        PinProperties record;
        std::memset(&record, 0, sizeof record);
        if (rig->Dispatch(MOD_GET_PIN_PROPERTIES, index, 0, &record, 0.0f) == 0) continue;
        findings.Fail("pins are not numbered 0..N-1 without a gap: pin " + std::to_string(described) +
                      " is missing, yet pin " + std::to_string(index) +
                      (record.name ? " \"" + std::string(record.name) + "\"" : std::string()) +
                      " is described; a host stops at the gap and never binds the pins after it");
        break;
    }

    // Every field a pin must have is written: on a record the host filled
    // with a marker first, a field left unset keeps the host's bytes. The
    // fields every pin must write fail; those a pin may leave to the host
    // (the texts it has none of, flags) are named.
    const char* const optional_names[] = {"default_text", "extra_text", "flags"};
    std::string left_to_host[3];
    for (const testhost::PinInfo& pin : info.pins) {
        PinProperties filled, cleared;
        std::memset(&filled, kPattern, sizeof filled);
        std::memset(&cleared, 0, sizeof cleared);
        rig->Dispatch(MOD_GET_PIN_PROPERTIES, pin.index, 0, &filled, 0.0f);
        rig->Dispatch(MOD_GET_PIN_PROPERTIES, pin.index, 0, &cleared, 0.0f);
        PinProperties pattern;
        std::memset(&pattern, kPattern, sizeof pattern);
        struct Field {
            const char* name;
            bool unset;
            const char* reads;
        };
        const Field fields[] = {
            {"value_address", filled.value_address == pattern.value_address && !cleared.value_address,
             "a host stores the buffer address at whatever its record held"},
            {"direction", filled.direction == pattern.direction && cleared.direction == 0,
             "the framework reads 0, an input"},
            {"datatype", filled.datatype == pattern.datatype && cleared.datatype == 0,
             "the framework reads 0, DT_LOCAL16, and a host gives it no sample buffer"},
            {"name", filled.name == pattern.name && !cleared.name, "the pin has no name"},
            {"default_text", pin.direction == PIN_INPUT && filled.default_text == pattern.default_text && !cleared.default_text,
             "zthost shows no default and feeds 0; write nullptr for an input without one"},
        };
        for (const Field& field : fields)
            if (field.unset)
                findings.Fail(PinLabel(pin) + ": GetPinProperties leaves " + field.name +
                              " unset, so a host's record keeps what the host put there (" + field.reads + ")");
        // Fields a pin may leave to the host: named, since a host that does
        // not clear its record first reads its own bytes there.
        const bool optional_unset[] = {
            filled.default_text == pattern.default_text && !cleared.default_text && pin.direction != PIN_INPUT,
            filled.extra_text == pattern.extra_text && !cleared.extra_text,
            filled.flags == pattern.flags && cleared.flags == 0,
        };
        for (std::size_t field = 0; field < sizeof optional_unset / sizeof *optional_unset; ++field)
            if (optional_unset[field]) left_to_host[field] += (left_to_host[field].empty() ? "" : ", ") + PinLabel(pin);
    }

    // What may be meant, but rarely is.
    bool audio_output = false;
    for (const testhost::PinInfo& pin : info.pins) {
        audio_output = audio_output || pin.IsAudioOutput();
        if (pin.datatype != DT_FSAMPLE)
            findings.Warn(PinLabel(pin) + " has data type " + DataTypeName(pin.datatype) +
                          ", not DT_FSAMPLE: the checks give it no buffer, so it is " +
                          (pin.direction == PIN_OUTPUT ? "never checked" : "never driven"));
        if (pin.direction == PIN_INPUT && pin.has_default && !IsPlainNumber(pin.default_text))
            findings.Warn(PinLabel(pin) + ": default text \"" + pin.default_text +
                          "\" is not a plain number; zthost and ztvalidate feed 0 instead");
    }
    if (!audio_output)
        findings.Warn("no audio output pin is described (an output of type DT_FSAMPLE): nothing the module "
                      "makes is checked");
    std::string left;
    for (int field = 0; field < 3; ++field)
        if (!left_to_host[field].empty())
            left += std::string(left.empty() ? "" : "; ") + optional_names[field] + " by " + left_to_host[field];
    findings.Note(std::to_string(described) + " pins numbered without a gap, every field a pin needs written "
                  "on a record the host filled with a marker" +
                  (left.empty() ? std::string() : "; left as the host had them: " + left));
}

}  // namespace ztvalidate
