/*
 * Gives an input pin its value for any frame of a render, from a constant, a ramp, a keyframe CSV
 * or the first channel of an audio file. Parse decides which of these a --set text means, and
 * reads and checks the files before the render starts. ValueAt then computes one frame, and Fill
 * calls it for a block. Keyframes are held in memory, but an envelope stays an open file read
 * through a moving window, which copies of a PinSource share through a pointer.
 */
#include "PinSource.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "AtomicOutput.h"
#include "AudioFile.h"
#include "InputFile.h"
#include "SystemFiles.h"
#include "NumberText.h"
#include "ZthostError.h"

namespace zthost {

// An envelope's first channel, read from its file a window at a time. A
// render asks for frames in order, so each window is read once.
class EnvelopeFile {
public:
    explicit EnvelopeFile(const std::string& path) : m_path(path), m_reader(path) {}

    AudioReader& reader() { return m_reader; }
    int64_t frames = 0;  // as counted when the file was checked

    // frame must lie within the file; ValueAt clamps it. The call moves the window and the reader
    // although it is reached from const methods, so sources that share an envelope must not be
    // read from two threads at once.
    float At(int64_t frame) {
        if (frame < m_start || frame >= m_start + static_cast<int64_t>(m_window.size())) Load(frame);
        return m_window[static_cast<size_t>(frame - m_start)];
    }

private:
    // Starts the new window at the wanted frame itself, so reading forward is cheap, while a step
    // back behind m_start costs a seek and a reload.
    void Load(int64_t frame) {
        // m_position starts at 0, which holds because Envelope rewinds the reader after checking
        // the file.
        if (frame != m_position) m_reader.Seek(frame);
        const int channels = m_reader.channels();
        m_run.resize(static_cast<size_t>(m_reader.RunFrames()) * static_cast<size_t>(channels));
        const int64_t got = m_reader.Read(m_run.data(), m_reader.RunFrames());
        if (got <= 0)
            throw ZthostError(m_path + ": the envelope file ends at frame " + std::to_string(frame) +
                              ", before the " + std::to_string(frames) + " frames it had when it was checked");
        m_window.resize(static_cast<size_t>(got));
        // Frame i of an interleaved run begins at i * channels: in stereo, the first channel's
        // samples are at 0, 2, 4 and so on.
        for (int64_t i = 0; i < got; ++i) m_window[static_cast<size_t>(i)] = m_run[static_cast<size_t>(i * channels)];
        m_start = frame;
        m_position = frame + got;
    }

    std::string m_path;
    AudioReader m_reader;
    std::vector<float> m_run;     // interleaved, every channel
    std::vector<float> m_window;  // the first channel from frame m_start on
    int64_t m_start = 0;
    int64_t m_position = 0;  // the frame the next read gives
};

namespace {

bool IsFile(const std::string& path) {
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined counts as no
    // file.
    return std::filesystem::is_regular_file(path, error);
}

std::string Extension(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return std::string();
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values other than EOF, hence the cast for bytes above
    // 0x7F.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool HasAudioExtension(const std::string& path) {
    const std::string extension = Extension(path);
    for (const char* audio : {"wav", "flac", "aif", "aiff", "aifc", "ogg", "oga", "opus", "mp3", "w64", "rf64",
                              "caf", "au", "snd"})
        if (extension == audio) return true;
    return false;
}

// Used only to choose an error message once a text could not be read as anything; it does not
// decide how a text is read.
bool LooksLikePath(const std::string& text) {
    if (text.find('/') != std::string::npos || text.find('\\') != std::string::npos) return true;
    const std::string extension = Extension(text);
    return HasAudioExtension(text) || extension == "csv" || extension == "txt";
}

// A value the pin can take as the float it is: finite, and not so large that
// it rounds to a float's infinity (from halfway past the largest float on).
bool IsFiniteFloat(double value) { return std::isfinite(value) && std::fabs(value) < 0x1.ffffffp+127; }

// Expects a value that failed IsFiniteFloat, as a finite one is described as too large: 1e39 gives
// "1e+39, beyond a float's range".
std::string NonFinite(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return "infinite";
    return DoubleText(value) + ", beyond a float's range";
}

const char* const kAllowHint = " (--allow-nonfinite lets such values through, to test hostile inputs)";

// text as it may go to a terminal: printable ASCII as it is, any other byte
// as \xNN, and no more than max_bytes of it.
std::string Escaped(const std::string& text, size_t max_bytes = 60) {
    std::string shown;
    // max_bytes limits the bytes taken from text, not the output: 60 unprintable bytes make 240
    // characters, plus the dots.
    for (size_t i = 0; i < text.size() && i < max_bytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        }
    }
    if (text.size() > max_bytes) shown += "...";
    return shown;
}

// Why path is no text file (a control byte, or UTF-16), or nothing when
// every byte could be text.
std::string NotTextReason(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char buffer[65536];
    int64_t offset = 0;
    // The last, partly filled block makes read fail but still leaves its bytes in the buffer, so
    // gcount keeps the loop going for it.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const std::streamsize got = in.gcount();
        // Tested before the byte scan, which would otherwise report a zero byte of the UTF-16 text
        // instead of naming the encoding.
        if (offset == 0 && got >= 2 &&
            ((buffer[0] == '\xFF' && buffer[1] == '\xFE') || (buffer[0] == '\xFE' && buffer[1] == '\xFF')))
            return "it is UTF-16 text; save it as UTF-8";
        for (std::streamsize i = 0; i < got; ++i) {
            const unsigned char c = static_cast<unsigned char>(buffer[i]);
            // Bytes from 0x80 up pass, so UTF-8 and Latin-1 comments are accepted.
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
                char text[80];
                std::snprintf(text, sizeof text, "it holds the byte 0x%02X at offset %lld, which no text has", c,
                              static_cast<long long>(offset + i));
                return text;
            }
        }
        offset += got;
    }
    return std::string();
}

// The fields of a CSV row, split at commas.
std::vector<std::string> Fields(const std::string& line) {
    // Empty fields are kept: "0,1," gives three fields, so ReadKeyframes refuses it as a row.
    std::vector<std::string> fields;
    size_t begin = 0;
    for (;;) {
        const size_t comma = line.find(',', begin);
        fields.push_back(line.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
        if (comma == std::string::npos) return fields;
        begin = comma + 1;
    }
}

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
    // ValueAt reads the first or the last keyframe without a check, so an empty list must not get
    // through.
    if (keyframes.empty()) throw ZthostError(path + ": the keyframe file has no rows");
    PinSource source;
    source.m_kind = Kind::Keyframes;
    source.m_keyframes = std::move(keyframes);
    source.m_path = std::move(path);
    return source;
}

// Reads the whole file once before the render, so a bad sample is reported with its frame number
// before any output depends on it.
PinSource PinSource::Envelope(const std::string& path, bool allow_nonfinite) {
    auto file = std::make_shared<EnvelopeFile>(path);
    AudioReader& reader = file->reader();
    // Every sample of the first channel is checked once, a run at a time, as
    // doubles: a 64-bit float file's 1e39 is beyond a float's range, not the
    // infinity it would become as a float.
    const int channels = reader.channels();
    std::vector<double> run(static_cast<size_t>(reader.RunFrames()) * static_cast<size_t>(channels));
    int64_t frames = 0;
    for (;;) {
        const int64_t got = reader.Read(run.data(), reader.RunFrames());
        if (got <= 0) break;
        // With allow_nonfinite the samples are not tested, but the file is still read through to
        // count its frames.
        for (int64_t i = 0; i < got && !allow_nonfinite; ++i) {
            const double sample = run[static_cast<size_t>(i * channels)];
            if (!IsFiniteFloat(sample))
                throw ZthostError(path + ": envelope frame " + std::to_string(frames + i) + " is " +
                                  NonFinite(sample) + kAllowHint);
        }
        frames += got;
    }
    // At least one frame is needed, since ValueAt clamps to frames - 1.
    if (frames == 0) throw ZthostError(path + ": the envelope file has no samples");
    // Back to the start, where EnvelopeFile expects its reader to be for the first window.
    reader.Seek(0);
    file->frames = frames;
    PinSource source;
    source.m_kind = Kind::Envelope;
    source.m_envelope = std::move(file);
    source.m_path = path;
    return source;
}

int PinSource::envelope_rate() const { return m_envelope ? m_envelope->reader().rate() : 0; }
int PinSource::envelope_channels() const { return m_envelope ? m_envelope->reader().channels() : 0; }
int64_t PinSource::envelope_frames() const { return m_envelope ? m_envelope->frames : 0; }

// Returns at least one keyframe, with times that do not decrease when they are finite. header may
// be null, and it is left untouched when no header row was skipped.
std::vector<Keyframe> PinSource::ReadKeyframes(const std::string& path, bool allow_nonfinite,
                                               SkippedHeader* header) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ZthostError(path + ": cannot read the keyframe file");
    const std::string not_text = NotTextReason(path);
    if (!not_text.empty()) throw ZthostError(path + ": not a keyframe CSV: " + not_text);
    std::vector<Keyframe> keyframes;
    std::string line;
    int number = 0;
    bool first_row = true;  // until the first row that is not blank or a comment
    while (std::getline(in, line)) {
        ++number;
        // The byte-order mark that spreadsheets write before "CSV UTF-8".
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        // A comment may follow data: "0,1 # start" is read as "0,1 ", and ParseNumber accepts the
        // blank left at the end.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        const std::vector<std::string> fields = Fields(line);
        // Only the first row that is not blank or a comment can be a header; words further down
        // are an error.
        if (first_row) {
            first_row = false;
            // A header holds no number, not even a digit: a row with one is
            // meant as data ("0;0.5" with the wrong separator too) and must parse.
            if (line.find_first_of("0123456789") == std::string::npos &&
                std::none_of(fields.begin(), fields.end(), [](const std::string& f) { return ParseNumber(f); })) {
                if (header) *header = {number, line.substr(0, line.find_last_not_of(" \t\r") + 1)};
                continue;
            }
        }
        const auto seconds = fields.size() == 2 ? ParseNumber(fields[0]) : std::nullopt;
        const auto value = fields.size() == 2 ? ParseNumber(fields[1]) : std::nullopt;
        // When the time did parse, the value is the field at fault, so the hexadecimal hint looks
        // at that one.
        if (!seconds || !value)
            throw ZthostError(where + "expected a row 'seconds,value', got '" +
                              Escaped(line.substr(0, line.find_last_not_of(" \t\r") + 1)) + "'" +
                              (fields.size() == 2 ? HexadecimalHint(seconds ? fields[1] : fields[0]) : ""));
        if (!allow_nonfinite && !IsFiniteFloat(*seconds))
            throw ZthostError(where + "the time is " + NonFinite(*seconds) + kAllowHint);
        if (!allow_nonfinite && !IsFiniteFloat(*value))
            throw ZthostError(where + "the value is " + NonFinite(*value) + kAllowHint);
        // Equal times are allowed and make a step: with rows 1,0 and 1,5 the value jumps to 5 at
        // one second.
        if (!keyframes.empty() && *seconds < keyframes.back().seconds)
            throw ZthostError(where + "time " + DoubleText(*seconds) + " is before the previous row's " +
                              DoubleText(keyframes.back().seconds));
        keyframes.push_back({*seconds, *value});
    }
    if (in.bad()) throw ZthostError(path + ": reading the keyframe file failed");
    if (keyframes.empty()) throw ZthostError(path + ": the keyframe file has no 'seconds,value' rows");
    return keyframes;
}

// Tries the readings in a fixed order: number, ramp, pipe, audio file, keyframe CSV. The first
// that fits wins, and the tests at the end only pick the clearest error message.
PinSource PinSource::Parse(const std::string& text, bool allow_nonfinite) {
    if (text.empty()) throw ZthostError("empty value: expected a number, a ramp A:B or a file");
    auto check = [&](double value, const std::string& what) {
        if (!allow_nonfinite && !IsFiniteFloat(value))
            throw ZthostError(what + " is " + NonFinite(value) + kAllowHint);
    };
    // A number or a ramp stays one where a file of that name exists (a
    // mistyped -o can leave such a file behind); the user hears of the file.
    auto warn_of_file = [&](PinSource& source, const char* what) {
        if (IsFile(text))
            source.m_remarks.push_back({PinRemark::Level::Warning,
                                        "read as " + std::string(what) + "; the file '" + text +
                                            "' is not used (name it ./" + text + " to use it)"});
        return source;
    };
    if (const auto value = ParseNumber(text)) {
        check(*value, "the value");
        PinSource source = Constant(*value);
        return warn_of_file(source, "a number");
    }
    // A ramp: the colon after the first character, so "-1:1" is one too.
    const size_t colon = text.find(':', 1);
    // "-1:0.5" gives -1 and 0.5. "0:1:2" splits at its first colon, and as "1:2" is no number it
    // is not a ramp.
    const auto first = colon == std::string::npos ? std::nullopt : ParseNumber(text.substr(0, colon));
    const auto last = colon == std::string::npos ? std::nullopt : ParseNumber(text.substr(colon + 1));
    if (first && last) {
        check(*first, "the ramp's start");
        check(*last, "the ramp's end");
        PinSource source = Ramp(*first, *last);
        return warn_of_file(source, "a ramp");
    }
    // Pipes are taken out before the test of the file's kind below, which would refuse them.
    if (IsPipe(text)) return FromPipe(text, allow_nonfinite);
    const sys::FileKind kind = sys::KindOf(text);
    // A missing file passes here, so that a mistyped number or ramp gets its own message further
    // down.
    if (kind != sys::FileKind::Regular && kind != sys::FileKind::Missing)
        throw ZthostError(text + ": is " + sys::KindName(kind) +
                          "; --set reads a number, a ramp, a regular file or a pipe");
    if (IsFile(text)) {
        // By content: libsndfile first, whatever the name says.
        if (IsAudioFile(text)) return Envelope(text, allow_nonfinite);
        // sf_strerror with a null handle gives the error of the last failed open, so it is copied
        // before another libsndfile call can replace it.
        const std::string audio_error = sf_strerror(nullptr);
        // A file with an audio name that cannot be read gets libsndfile's reason rather than
        // complaints about CSV rows.
        if (HasAudioExtension(text))
            throw ZthostError(text + ": cannot read the envelope file: " + audio_error);
        const std::string not_text = NotTextReason(text);
        if (!not_text.empty())
            throw ZthostError(text + ": neither audio that libsndfile reads (" + audio_error +
                              ") nor a keyframe CSV: " + not_text);
        SkippedHeader header;
        PinSource source = Keyframes(ReadKeyframes(text, allow_nonfinite, &header), text);
        if (header.line > 0)
            source.m_remarks.push_back({PinRemark::Level::Note, "line " + std::to_string(header.line) + " '" +
                                                                    Escaped(header.text) +
                                                                    "' holds no number: skipped as a header"});
        return source;
    }
    // For "1:0x10" the first half parsed, so the hint is about "0x10"; otherwise it is about the
    // first half.
    if (colon != std::string::npos && !LooksLikePath(text))
        throw ZthostError("'" + text + "' is not a ramp A:B of two numbers" +
                          HexadecimalHint(first ? text.substr(colon + 1) : text.substr(0, colon)));
    if (LooksLikePath(text)) throw ZthostError(text + ": cannot read the file: it does not exist or is not a file");
    if (IsHexadecimal(text)) throw ZthostError("'" + text + "' is hexadecimal; zthost reads numbers in decimal only");
    throw ZthostError("'" + text + "' is not a number, a ramp A:B or a readable keyframe or envelope file");
}

PinSource PinSource::FromPipe(const std::string& text, bool allow_nonfinite) {
    // Read whole into a temporary file (a pipe cannot seek, and the file is
    // read more than once), which is parsed as a file would be and removed
    // once parsed: an envelope's reader keeps it open.
    AtomicOutput copy(sys::TemporaryFolder() + "zthost-pipe", "pipe's copy");
    std::FILE* in = std::fopen(text.c_str(), "rb");
    if (!in) throw ZthostError(text + ": cannot read the pipe: " + std::strerror(errno));
    std::vector<char> run(1 << 16);
    bool copied = true;
    // Ends at the end of the pipe, at a read error or at the first failed write; the checks below
    // tell these apart.
    for (size_t got; copied && (got = std::fread(run.data(), 1, run.size(), in)) > 0;)
        copied = copy.WriteAll(run.data(), got);
    const bool read_whole = std::ferror(in) == 0;
    // Saved before fclose, which may change errno.
    const std::string reason = std::strerror(errno);
    std::fclose(in);
    if (!read_whole) throw ZthostError(text + ": reading the pipe failed");
    if (!copied) throw ZthostError(text + ": keeping what the pipe carried failed: " + reason);
    const std::string file = copy.temporary_path();
    try {
        // The copy is a regular file, so this call takes Parse's file branch and does not come
        // back here.
        PinSource source = Parse(file, allow_nonfinite);
        // Text then shows the path the user gave, not that of the temporary copy.
        source.m_path = text;
        return source;
    } catch (const ZthostError& error) {
        // Named as the user named it.
        std::string message = error.what();
        for (size_t at; (at = message.find(file)) != std::string::npos;) message.replace(at, file.size(), text);
        throw ZthostError(message);
    }
}

// total_frames matters only to a ramp and rate only to keyframes. Values are computed as doubles
// and rounded to a float at the end.
float PinSource::ValueAt(int64_t frame, int64_t total_frames, double rate) const {
    switch (m_kind) {
    case Kind::Constant:
        return static_cast<float>(m_first);
    case Kind::Ramp: {
        // A render of one frame would divide by zero below; it takes the ramp's start.
        if (total_frames <= 1) return static_cast<float>(m_first);
        // Dividing by total_frames - 1 puts the ramp's end on the last frame: 0:1 over 5 frames
        // gives 0, 0.25, 0.5, 0.75 and 1.
        const double t = static_cast<double>(frame) / static_cast<double>(total_frames - 1);
        return static_cast<float>(m_first + (m_last - m_first) * t);
    }
    case Kind::Keyframes: {
        const double seconds = static_cast<double>(frame) / rate;
        // Finds the first keyframe later than this moment. Before the first keyframe its value
        // holds, and after the last one the last value does.
        const auto after = std::upper_bound(m_keyframes.begin(), m_keyframes.end(), seconds,
                                            [](double s, const Keyframe& k) { return s < k.seconds; });
        if (after == m_keyframes.begin()) return static_cast<float>(after->value);
        if (after == m_keyframes.end()) return static_cast<float>(m_keyframes.back().value);
        const Keyframe& a = *(after - 1);
        const Keyframe& b = *after;
        // With finite times a is not later than seconds and b is later, so the divisor is above
        // zero. Rows 0,0 and 2,1 at 48000 frames a second give t = 0.5 and the value 0.5 at frame
        // 48000.
        const double t = (seconds - a.seconds) / (b.seconds - a.seconds);
        return static_cast<float>(a.value + (b.value - a.value) * t);
    }
    case Kind::Envelope:
    default:
        // An envelope goes frame by frame, without regard to rate: its sample n is used for frame
        // n, and its last sample holds once the file has ended.
        return m_envelope->At(std::min(std::max<int64_t>(frame, 0), m_envelope->frames - 1));
    }
}

void PinSource::Fill(int64_t start, int32_t count, int64_t total_frames, double rate, float* out) const {
    // start counts from the beginning of the render and total_frames is its whole length, so that
    // a ramp runs on smoothly from one block to the next.
    for (int32_t i = 0; i < count; ++i) out[i] = ValueAt(start + i, total_frames, rate);
}

// Finite constants and ramps come out as text that Parse reads back to the same doubles; the file
// kinds give their path.
std::string PinSource::Text() const {
    switch (m_kind) {
    case Kind::Constant: return DoubleText(m_first);
    case Kind::Ramp: return DoubleText(m_first) + ":" + DoubleText(m_last);
    default: return m_path;
    }
}

}  // namespace zthost
