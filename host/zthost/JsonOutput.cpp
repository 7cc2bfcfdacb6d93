/*
 * Builds the JSON documents for a module and for an audio file's statistics and turns them into
 * text. The builders pass names, comments and other free texts through a JsonTexts object, which
 * makes them valid UTF-8 and collects a note for a text it had to change. The caller owns that
 * object and reads its notes after the document is built. Measured levels go through Number, so an
 * infinite or NaN level becomes null.
 */
#include "JsonOutput.h"

#include <cmath>

namespace zthost {
namespace {

// JSON has no infinity: a number when finite, null otherwise.
nlohmann::ordered_json Number(double value) { return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(); }

// The length of the UTF-8 sequence at text[at], or 0 when it is none
// (overlong forms, surrogates and values past U+10FFFF included).
size_t Utf8Length(const std::string& text, size_t at) {
    // The bytes are read as unsigned, since a plain char can be negative and would fail the range
    // tests below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    if (first < 0x80) return 1;
    size_t length;
    uint32_t value;
    // 0xC0 and 0xC1 could only begin overlong forms, and bytes above 0xF4 only values past
    // U+10FFFF, so neither starts a sequence. The mask keeps the value bits of the first byte.
    if (first >= 0xC2 && first <= 0xDF) length = 2, value = first & 0x1F;
    else if (first >= 0xE0 && first <= 0xEF) length = 3, value = first & 0x0F;
    else if (first >= 0xF0 && first <= 0xF4) length = 4, value = first & 0x07;
    else return 0;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits: C3 A9 starts with value 3 and ends with 3 * 64 + 0x29
        // = 0xE9.
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // Two-byte forms need no test here, as a first byte from 0xC2 on gives at least 0x80. E0 80 80
    // fails as overlong (value 0), and ED A0 80 as the surrogate 0xD800.
    if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
        (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
        return 0;
    return length;
}

}  // namespace

// Copies whole sequences and converts stray bytes singly, so that a valid sequence right after a
// stray byte is still recognised. A changed text adds one note, however many bytes were converted.
nlohmann::ordered_json JsonTexts::operator()(const std::string& bytes, const std::string& field) {
    std::string text;
    size_t first = std::string::npos, count = 0;
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = Utf8Length(bytes, at);
        if (length > 0) {
            text.append(bytes, at, length);
            at += length;
            continue;
        }
        // ASCII counts as a sequence of length 1, so c is at least 0x80 here and takes two bytes
        // in UTF-8: 0xE9 becomes C3 A9.
        const unsigned char c = static_cast<unsigned char>(bytes[at]);
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
        // The offset is zero-based and counts the original bytes, not those of the longer
        // converted text.
        if (count++ == 0) first = at;
        ++at;
    }
    if (count > 0)
        m_notes.push_back(field + ": byte " + std::to_string(first) +
                          (count > 1 ? " and " + std::to_string(count - 1) + " more are" : std::string(" is")) +
                          " not UTF-8; given as the Latin-1 character" + (count > 1 ? "s" : "") +
                          " of the byte" + (count > 1 ? "s" : "") + " (U+0080 to U+00FF)");
    return text;
}

std::string JsonDocument(const nlohmann::ordered_json& document) {
    // Every text went through JsonTexts; replace is the last guard.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The pins are converted before the return statement, so their notes come ahead of those for the
// library and the module.
nlohmann::ordered_json ModuleJson(const ModuleDescription& module, JsonTexts& texts) {
    nlohmann::ordered_json pins = nlohmann::ordered_json::array();
    for (const testhost::PinInfo& pin : module.pins) {
        // The array's size before the push is the index this pin will have in it, so a note's
        // field name leads to the right element.
        const std::string field = "pins[" + std::to_string(pins.size()) + "].";
        pins.push_back({{"index", pin.index},
                        {"name", texts(pin.name, field + "name")},
                        {"direction", DirectionName(pin.direction)},
                        {"datatype", pin.datatype},
                        {"datatype_name", DataTypeName(pin.datatype)},
                        {"default_text", pin.has_default ? texts(pin.default_text, field + "default_text") : nlohmann::ordered_json()},
                        {"extra_text", pin.has_extra ? texts(pin.extra_text, field + "extra_text") : nlohmann::ordered_json()},
                        {"flags", pin.flags}});
    }
    return {{"library", texts(module.library, "library")},
            {"module",
             {{"index", module.index},
              {"name", texts(module.name, "module.name")},
              {"identifier", texts(module.identifier, "module.identifier")},
              {"flags", module.flags},
              {"about", texts(module.about, "module.about")}}},
            {"pins", pins}};
}

nlohmann::ordered_json StatsJson(const SampleStats& stats, const Histogram& histogram) {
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
                                     const std::vector<SampleStats>& stats, const std::vector<Histogram>& histograms,
                                     JsonTexts& texts) {
    nlohmann::ordered_json channels = nlohmann::ordered_json::array();
    // The two vectors run in parallel, one element per channel; histograms must have at least as
    // many elements as stats.
    for (size_t c = 0; c < stats.size(); ++c) channels.push_back(StatsJson(stats[c], histograms[c]));
    return {{"file", texts(path, "file")},
            {"rate", audio.rate},
            {"channels", audio.channels},
            {"frames", audio.frames},
            {"format", texts(audio.format_name, "format")},
            {"precision", audio.PrecisionName()},
            {"comment", texts(audio.comment, "comment")},
            {"channel_stats", channels}};
}

}  // namespace zthost
