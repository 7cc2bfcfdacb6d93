#include "formats/dpf/ClapState.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "FactoryPresets.h"
#include "formats/dpf/ClapBufferStream.h"
#include "extra/ScopedSafeLocale.hpp"
#include "formats/daw/DawControls.h"
#include "formats/dpf/ParameterTexts.h"

namespace krakle_dpf {

namespace {

using krakle_daw::CONTROL_COUNT;

// One field: the bytes up to (not with) its zero byte.
struct Field {
    const char* text;
    size_t size;
    bool Is(const char* word) const { return std::strlen(word) == size && std::memcmp(text, word, size) == 0; }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits from at, at least one; returns the position after them.
size_t Digits(const Field& field, size_t at) {
    const size_t first = at;
    while (at < field.size && IsDigit(field.text[at])) ++at;
    return at > first ? at : 0;
}

// -?D+ with at most nine digits (so no int overflows: DPF reads it with atoi).
bool ParseInteger(const Field& field, double& value) {
    const size_t sign = field.size > 0 && field.text[0] == '-' ? 1 : 0;
    if (field.size - sign < 1 || field.size - sign > 9 || Digits(field, sign) != field.size) return false;
    long magnitude = 0;
    for (size_t i = sign; i < field.size; ++i) magnitude = magnitude * 10 + (field.text[i] - '0');
    value = static_cast<double>(sign ? -magnitude : magnitude);
    return true;
}

// -?D+(.D+)?([eE][+-]?D+)?, finite: what "%.12g" writes in the C locale,
// and nothing DPF's atof would read otherwise (no hex, inf, nan or spaces).
bool ParseNumber(const Field& field, double& value) {
    if (field.size == 0 || field.size > 32) return false;
    size_t at = field.text[0] == '-' ? 1 : 0;
    if (!(at = Digits(field, at))) return false;
    if (at < field.size && field.text[at] == '.' && !(at = Digits(field, at + 1))) return false;
    if (at < field.size && (field.text[at] == 'e' || field.text[at] == 'E')) {
        ++at;
        if (at < field.size && (field.text[at] == '+' || field.text[at] == '-')) ++at;
        if (!(at = Digits(field, at))) return false;
    }
    if (at != field.size) return false;
    const std::from_chars_result read = std::from_chars(field.text, field.text + field.size, value);
    return read.ec == std::errc() && read.ptr == field.text + field.size && std::isfinite(value);
}

// A value of parameter index within its control's documented range (the
// seed's up to its largest, not the slider's end). The range's ends are
// whole or short binary fractions, so a float within it, as "%.12g"
// writes it, reads back within it.
bool IsValue(uint32_t index, const Field& field) {
    double value = 0.0;
    if (!(IsIntegerParameter(index) ? ParseInteger(field, value) : ParseNumber(field, value))) return false;
    const krakle_daw::ControlRange& range = krakle_daw::kControlRanges[index];
    return value >= range.minimum && value <= range.maximum;
}

int ParameterOf(const Field& field) {
    for (uint32_t i = 0; i < CONTROL_COUNT; ++i) {
        if (field.Is(kParameterTexts[i].symbol)) return static_cast<int>(i);
    }
    return -1;
}

// Reads the fields of bytes[0, size) in turn.
class Fields {
public:
    Fields(const char* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    bool AtEnd() const { return m_at == m_size; }
    // False when no whole, non-empty field is left.
    bool Next(Field& field) {
        if (m_at >= m_size) return false;
        const void* zero = std::memchr(m_bytes + m_at, 0, m_size - m_at);
        if (!zero) return false;
        field = {m_bytes + m_at, static_cast<size_t>(static_cast<const char*>(zero) - (m_bytes + m_at))};
        m_at += field.size + 1;
        return field.size > 0;
    }

private:
    const char* m_bytes;
    size_t m_size, m_at = 0;
};

}  // namespace

bool IsKrakleState(const uint8_t* bytes, size_t size) noexcept {
    // The terminator, with the zero byte DPF writes after it or without.
    if (size >= 1 && bytes[size - 1] == 0) --size;
    if (size < 1 || bytes[size - 1] != 0xFE) return false;
    Fields fields(reinterpret_cast<const char*>(bytes), size - 1);
    Field field{}, value{};
    if (!fields.Next(field) || !field.Is("__dpf_program__") || !fields.Next(value)) return false;
    double program = 0.0;
    if (!ParseInteger(value, program) || program < 0.0 || program >= kFactoryPresetCount) return false;
    if (!fields.Next(field) || !field.Is("__dpf_parameters_begin__")) return false;
    bool seen[CONTROL_COUNT] = {};
    for (;;) {
        if (!fields.Next(field)) return false;
        if (field.Is("__dpf_parameters_end__")) break;
        const int index = ParameterOf(field);
        if (index < 0 || seen[index] || !fields.Next(value) || !IsValue(static_cast<uint32_t>(index), value)) {
            return false;
        }
        seen[index] = true;
    }
    for (bool each : seen) {
        if (!each) return false;
    }
    return fields.AtEnd();
}

bool LoadCheckedState(const clap_plugin_state_t& dpf_state, const clap_plugin_t* dpf,
                      const clap_istream_t* stream) noexcept {
    if (!stream || !stream->read || !dpf_state.load) return false;
    // One byte more than a state may hold: filling it means too many.
    uint8_t bytes[kMaxStateBytes + 1];
    size_t size = 0;
    for (;;) {
        const size_t room = sizeof bytes - size;
        if (room == 0) return false;
        const int64_t read = stream->read(stream, bytes + size, room);
        if (read == 0) break;
        if (read < 0 || static_cast<uint64_t>(read) > room) return false;
        size += static_cast<size_t>(read);
    }
    if (!IsKrakleState(bytes, size)) return false;
    ClapBufferStream checked(bytes, size);
    // DPF writes its numbers in the C locale but reads them with atof, in
    // the host's locale: where that writes 0,5, "0.5" would read as 0.
    const DISTRHO::ScopedSafeLocale c_numbers;
    return dpf_state.load(dpf, checked.Stream());
}

}  // namespace krakle_dpf
