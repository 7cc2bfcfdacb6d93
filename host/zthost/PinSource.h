// Where an input pin's samples come from during a render: a constant, a
// linear ramp over the render, keyframes (seconds,value rows, linear between)
// or an envelope (a WAV file's first channel, sample by sample). Values change
// sample by sample, never per block.
#ifndef ZTHOST_PINSOURCE_H
#define ZTHOST_PINSOURCE_H

#include <cstdint>
#include <string>
#include <vector>

namespace zthost {

struct Keyframe {
    double seconds;
    double value;
};

class PinSource {
public:
    enum class Kind { Constant, Ramp, Keyframes, Envelope };

    static PinSource Constant(double value);
    // first at frame 0, last at the last frame of the render.
    static PinSource Ramp(double first, double last);
    // keyframes sorted by time; before the first and after the last the
    // nearest keyframe's value holds.
    static PinSource Keyframes(std::vector<Keyframe> keyframes, std::string path);
    // After the envelope's last sample that sample's value holds. rate and
    // channels describe the file it came from.
    static PinSource Envelope(std::vector<float> samples, std::string path, int rate = 0, int channels = 1);

    // VALUE of --set NAME=VALUE: a number, an existing file (an audio file
    // libsndfile reads is an envelope, any other a keyframe CSV), or A:B.
    // ZthostError naming the text and the reason otherwise. Values that are
    // NaN, infinite or beyond a float's range (numbers, keyframe times and
    // values, envelope samples) are refused unless allow_nonfinite.
    static PinSource Parse(const std::string& text, bool allow_nonfinite = false);

    // Reads a keyframe CSV: "seconds,value" rows; blank lines, '#' comments and
    // a header row before the first keyframe are skipped; times must not
    // decrease; non-finite times and values as Parse says.
    static std::vector<Keyframe> ReadKeyframes(const std::string& path, bool allow_nonfinite = false);

    // Writes the values of frames start .. start+count-1 of a render of
    // total_frames at rate samples per second.
    void Fill(int64_t start, int32_t count, int64_t total_frames, double rate, float* out) const;
    float ValueAt(int64_t frame, int64_t total_frames, double rate) const;

    Kind kind() const { return m_kind; }
    bool IsConstant() const { return m_kind == Kind::Constant; }
    double constant() const { return m_first; }
    // The VALUE text that gives this source again ("10", "0:1", a path).
    std::string Text() const;

    // An envelope's file: its sample rate, channel count and frames.
    int envelope_rate() const { return m_file_rate; }
    int envelope_channels() const { return m_file_channels; }
    int64_t envelope_frames() const { return static_cast<int64_t>(m_samples.size()); }

private:
    Kind m_kind = Kind::Constant;
    double m_first = 0.0;
    double m_last = 0.0;
    std::vector<Keyframe> m_keyframes;
    std::vector<float> m_samples;
    std::string m_path;
    int m_file_rate = 0;
    int m_file_channels = 0;
};

}  // namespace zthost

#endif
