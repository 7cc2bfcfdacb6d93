#include "PinSource.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "AudioFile.h"
#include "NumberText.h"
#include "ZthostError.h"

namespace zthost {
namespace {

bool IsFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool LooksLikePath(const std::string& text) {
    if (text.find('/') != std::string::npos || text.find('\\') != std::string::npos) return true;
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = text.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "wav" || extension == "csv" || extension == "txt" || extension == "flac" ||
           extension == "aif" || extension == "aiff";
}

// True when libsndfile recognises the file as audio.
bool IsAudioFile(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return false;
    sf_close(file);
    return true;
}

bool HasAudioExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "wav" || extension == "flac" || extension == "aif" || extension == "aiff";
}

// A value the pin can take as the float it is: finite, and not so large that
// it rounds to a float's infinity (from halfway past the largest float on).
bool IsFiniteFloat(double value) { return std::isfinite(value) && std::fabs(value) < 0x1.ffffffp+127; }

std::string NonFinite(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return "infinite";
    return NumberText(value) + ", beyond a float's range";
}

const char* const kAllowHint = " (--allow-nonfinite lets such values through, to test hostile inputs)";

}  // namespace

PinSource PinSource::Constant(double value) {
    PinSource source;
    source.m_kind = Kind::Constant;
    source.m_first = source.m_last = value;
    return source;
}

PinSource PinSource::Ramp(double first, double last) {
    PinSource source;
    source.m_kind = Kind::Ramp;
    source.m_first = first;
    source.m_last = last;
    return source;
}

PinSource PinSource::Keyframes(std::vector<Keyframe> keyframes, std::string path) {
    if (keyframes.empty()) throw ZthostError(path + ": the keyframe file has no rows");
    PinSource source;
    source.m_kind = Kind::Keyframes;
    source.m_keyframes = std::move(keyframes);
    source.m_path = std::move(path);
    return source;
}

PinSource PinSource::Envelope(std::vector<float> samples, std::string path, int rate, int channels) {
    if (samples.empty()) throw ZthostError(path + ": the envelope file has no samples");
    PinSource source;
    source.m_kind = Kind::Envelope;
    source.m_samples = std::move(samples);
    source.m_path = std::move(path);
    source.m_file_rate = rate;
    source.m_file_channels = channels;
    return source;
}

std::vector<Keyframe> PinSource::ReadKeyframes(const std::string& path, bool allow_nonfinite) {
    std::ifstream in(path);
    if (!in) throw ZthostError(path + ": cannot read the keyframe file");
    std::vector<Keyframe> keyframes;
    std::string line;
    int number = 0;
    bool header_allowed = true;  // until the first row that is not blank or a comment
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const size_t comma = line.find(',');
        const auto seconds = comma == std::string::npos ? std::nullopt : ParseNumber(line.substr(0, comma));
        const auto value = comma == std::string::npos ? std::nullopt : ParseNumber(line.substr(comma + 1));
        const bool may_be_header = header_allowed;
        header_allowed = false;
        if (!seconds || !value) {
            if (may_be_header) continue;
            throw ZthostError(path + ":" + std::to_string(number) +
                              ": expected a row 'seconds,value', got '" + line + "'");
        }
        if (!allow_nonfinite && !IsFiniteFloat(*seconds))
            throw ZthostError(path + ":" + std::to_string(number) + ": the time is " + NonFinite(*seconds) +
                              kAllowHint);
        if (!allow_nonfinite && !IsFiniteFloat(*value))
            throw ZthostError(path + ":" + std::to_string(number) + ": the value is " + NonFinite(*value) +
                              kAllowHint);
        if (!keyframes.empty() && *seconds < keyframes.back().seconds)
            throw ZthostError(path + ":" + std::to_string(number) + ": time " + NumberText(*seconds) +
                              " is before the previous row's " + NumberText(keyframes.back().seconds));
        keyframes.push_back({*seconds, *value});
    }
    if (in.bad()) throw ZthostError(path + ": reading the keyframe file failed");
    if (keyframes.empty()) throw ZthostError(path + ": the keyframe file has no 'seconds,value' rows");
    return keyframes;
}

PinSource PinSource::Parse(const std::string& text, bool allow_nonfinite) {
    if (text.empty()) throw ZthostError("empty value: expected a number, a ramp A:B or a file");
    auto check = [&](double value, const std::string& what) {
        if (!allow_nonfinite && !IsFiniteFloat(value))
            throw ZthostError(what + " is " + NonFinite(value) + kAllowHint);
    };
    // A number stays a number even where a file of that name exists.
    if (const auto value = ParseNumber(text)) {
        check(*value, "the value");
        return Constant(*value);
    }
    if (IsFile(text)) {
        if (IsAudioFile(text)) {
            AudioData audio = ReadAudioFile(text);
            std::vector<float> samples = audio.Channel(0);
            for (size_t i = 0; i < samples.size(); ++i)
                if (!allow_nonfinite && !std::isfinite(samples[i]))
                    throw ZthostError(text + ": envelope frame " + std::to_string(i) + " is " +
                                      NonFinite(samples[i]) + kAllowHint);
            return Envelope(std::move(samples), text, audio.rate, audio.channels);
        }
        if (HasAudioExtension(text))
            throw ZthostError(text + ": cannot read the envelope file: " + sf_strerror(nullptr));
        return Keyframes(ReadKeyframes(text, allow_nonfinite), text);
    }
    // A ramp: the colon after the first character, so "-1:1" is one too.
    const size_t colon = text.find(':', 1);
    if (colon != std::string::npos && !LooksLikePath(text)) {
        const auto first = ParseNumber(text.substr(0, colon));
        const auto last = ParseNumber(text.substr(colon + 1));
        if (first && last) {
            check(*first, "the ramp's start");
            check(*last, "the ramp's end");
            return Ramp(*first, *last);
        }
        throw ZthostError("'" + text + "' is not a ramp A:B of two numbers");
    }
    if (LooksLikePath(text)) throw ZthostError(text + ": cannot read the file: it does not exist or is not a file");
    throw ZthostError("'" + text + "' is not a number, a ramp A:B or a readable keyframe or envelope file");
}

float PinSource::ValueAt(int64_t frame, int64_t total_frames, double rate) const {
    switch (m_kind) {
    case Kind::Constant:
        return static_cast<float>(m_first);
    case Kind::Ramp: {
        if (total_frames <= 1) return static_cast<float>(m_first);
        const double t = static_cast<double>(frame) / static_cast<double>(total_frames - 1);
        return static_cast<float>(m_first + (m_last - m_first) * t);
    }
    case Kind::Keyframes: {
        const double seconds = static_cast<double>(frame) / rate;
        const auto after = std::upper_bound(m_keyframes.begin(), m_keyframes.end(), seconds,
                                            [](double s, const Keyframe& k) { return s < k.seconds; });
        if (after == m_keyframes.begin()) return static_cast<float>(after->value);
        if (after == m_keyframes.end()) return static_cast<float>(m_keyframes.back().value);
        const Keyframe& a = *(after - 1);
        const Keyframe& b = *after;
        const double t = (seconds - a.seconds) / (b.seconds - a.seconds);
        return static_cast<float>(a.value + (b.value - a.value) * t);
    }
    case Kind::Envelope:
    default: {
        const size_t i = std::min(static_cast<size_t>(frame < 0 ? 0 : frame), m_samples.size() - 1);
        return m_samples[i];
    }
    }
}

void PinSource::Fill(int64_t start, int32_t count, int64_t total_frames, double rate, float* out) const {
    for (int32_t i = 0; i < count; ++i) out[i] = ValueAt(start + i, total_frames, rate);
}

std::string PinSource::Text() const {
    switch (m_kind) {
    case Kind::Constant: return DoubleText(m_first);
    case Kind::Ramp: return DoubleText(m_first) + ":" + DoubleText(m_last);
    default: return m_path;
    }
}

}  // namespace zthost
