// Where an input pin's samples come from during a render: a constant, a
// linear ramp over the render, keyframes (seconds,value rows, linear between)
// or an envelope (an audio file's first channel, sample by sample). Values change
// sample by sample, never per block.
#ifndef ZTHOST_PINSOURCE_H
#define ZTHOST_PINSOURCE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zthost {

struct Keyframe {
    double seconds;
    double value;
};

// A line for the user about how a VALUE was read: a header row skipped, a
// file that the text of a number also names.
struct PinRemark {
    enum class Level { Note, Warning } level;
    std::string text;
};

class EnvelopeFile;

class PinSource {
public:
    enum class Kind { Constant, Ramp, Keyframes, Envelope };

    static PinSource Constant(double value);
    // first at frame 0, last at the last frame of the render.
    static PinSource Ramp(double first, double last);
    // keyframes sorted by time; before the first and after the last the
    // nearest keyframe's value holds.
    static PinSource Keyframes(std::vector<Keyframe> keyframes, std::string path);

    // VALUE of --set NAME=VALUE: a number, a ramp A:B of two numbers, or an
    // existing file. A text that reads as a number or a ramp is one, even
    // where a file of that name exists (a warning in remarks() says so). A
    // file is an envelope when libsndfile reads it as audio, whatever its
    // name; otherwise it must be a text keyframe CSV, and any other file is
    // refused. A pipe (/dev/stdin, a FIFO, a shell's <(...)) is read to its
    // end first, then taken as such a file; devices and folders are refused. ZthostError naming the text and the reason otherwise. Values
    // that are NaN, infinite or beyond a float's range (numbers, keyframe
    // times and values, envelope samples) are refused unless allow_nonfinite.
    static PinSource Parse(const std::string& text, bool allow_nonfinite = false);

    // Reads a keyframe CSV (UTF-8, a byte-order mark allowed): "seconds,value"
    // rows; blank lines and '#' comments are skipped, and so is the first row
    // when it holds no number, not even a digit (a header; its line number
    // and text go to header when given). Any other row that is not two numbers is an
    // error naming its line, as is a file that is not text. Times must not
    // decrease; non-finite times and values as Parse says.
    struct SkippedHeader {
        int line = 0;  // 0: none
        std::string text;
    };
    static std::vector<Keyframe> ReadKeyframes(const std::string& path, bool allow_nonfinite = false,
                                               SkippedHeader* header = nullptr);

    // Writes the values of frames start .. start+count-1 of a render of
    // total_frames at rate samples per second. An envelope is read from its
    // file as the render goes (in order, a window at a time); ZthostError
    // when the file can no longer be read.
    void Fill(int64_t start, int32_t count, int64_t total_frames, double rate, float* out) const;
    float ValueAt(int64_t frame, int64_t total_frames, double rate) const;

    Kind kind() const { return m_kind; }
    bool IsConstant() const { return m_kind == Kind::Constant; }
    double constant() const { return m_first; }
    // The VALUE text that gives this source again ("10", "0:1", a path).
    std::string Text() const;
    const std::vector<PinRemark>& remarks() const { return m_remarks; }

    // An envelope's file: its sample rate, channel count and frames.
    int envelope_rate() const;
    int envelope_channels() const;
    int64_t envelope_frames() const;

private:
    static PinSource Envelope(const std::string& path, bool allow_nonfinite);
    // A pipe's whole content, parsed as a file's.
    static PinSource FromPipe(const std::string& text, bool allow_nonfinite);

    Kind m_kind = Kind::Constant;
    double m_first = 0.0;
    double m_last = 0.0;
    std::vector<Keyframe> m_keyframes;
    std::shared_ptr<EnvelopeFile> m_envelope;  // shared by copies; read as the render goes
    std::string m_path;
    std::vector<PinRemark> m_remarks;
};

}  // namespace zthost

#endif
