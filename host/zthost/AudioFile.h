// Audio files through libsndfile: the WAV zthost renders into, and any file
// libsndfile reads, for stats, diff and envelopes.
#ifndef ZTHOST_AUDIOFILE_H
#define ZTHOST_AUDIOFILE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zthost {

enum class SampleFormat { Float, Pcm24, Pcm16 };

// "float", "pcm24", "pcm16".
const char* SampleFormatName(SampleFormat format);

// What an audio file's header says about it.
struct AudioFileInfo {
    int rate = 0;
    int channels = 0;
    int64_t frames = 0;
    std::string comment;      // the file's comment metadata, if any
    std::string format_name;  // e.g. "WAV, 32-bit float"
    // Samples a float cannot hold exactly (64-bit float, 32-bit PCM): read
    // and compared as doubles.
    bool double_precision = false;
    // "64-bit" or "32-bit": the float precision the samples are read at.
    const char* PrecisionName() const { return double_precision ? "64-bit" : "32-bit"; }
};

// A whole file in memory: samples interleaved, as floats. Float files give
// their stored values unchanged; PCM files give values scaled to [-1, 1).
struct AudioData : AudioFileInfo {
    std::vector<float> samples;

    std::vector<float> Channel(int channel) const;
};

// Reads path; ZthostError naming the file and libsndfile's reason when it
// cannot be read, or when its samples do not fit in memory (the tools that
// take files of any length read them with AudioReader instead).
AudioData ReadAudioFile(const std::string& path);

// True when libsndfile reads path as audio, whatever its name.
bool IsAudioFile(const std::string& path);

// Reads an audio file a run of frames at a time, so that files of any length
// are read in bounded memory. ZthostError as ReadAudioFile.
class AudioReader {
public:
    explicit AudioReader(const std::string& path);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    const AudioFileInfo& info() const { return m_info; }
    int rate() const { return m_info.rate; }
    int channels() const { return m_info.channels; }
    int64_t frames() const { return m_info.frames; }  // as the header says
    const std::string& format_name() const { return m_info.format_name; }
    const std::string& comment() const { return m_info.comment; }

    // Up to frames frames into interleaved (frames * channels values); the
    // count read, 0 at the end. Doubles give a 64-bit float file's values
    // unrounded (1e39 stays 1e39 where a float would be infinite).
    int64_t Read(float* interleaved, int64_t frames);
    int64_t Read(double* interleaved, int64_t frames);
    // The next Read starts at frame; ZthostError when the file cannot seek.
    void Seek(int64_t frame);

    // Frames per run that keep a run of every channel near kRunSamples values.
    int64_t RunFrames() const;
    static constexpr int64_t kRunSamples = int64_t(1) << 16;

private:
    std::string m_path;
    void* m_file = nullptr;  // SNDFILE*
    AudioFileInfo m_info;
};

// Metadata stored with a render so that it can be repeated.
struct AudioMetadata {
    std::string title;    // e.g. the module name
    std::string comment;  // the settings
};

// The largest file a WAV header can describe: its sizes are 32-bit counts.
constexpr uint64_t kWavMaxBytes = 0xFFFFFFFFu;
// Bytes a sample takes in format (4, 3, 2).
int BytesPerSample(SampleFormat format);
// The most frames of channels channels that a WAV file holds in format, with
// room for its header and metadata_bytes of text chunks.
int64_t MaxWavFrames(int channels, SampleFormat format, uint64_t metadata_bytes);

class AtomicOutput;

// Writes a WAV file block by block, whole or not at all: the samples go to a
// temporary file beside path (created by the constructor; ZthostError when it
// cannot be), which Commit renames onto path. Without Commit it is removed
// and an existing file at path stays as it was. The file holds no time stamp,
// so the same samples and metadata give the same bytes.
class WavWriter {
public:
    WavWriter(const std::string& path, int channels, int rate, SampleFormat format,
              const AudioMetadata& metadata);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // ZthostError when the device refuses the data, and in a PCM format for
    // a NaN or infinite sample (PCM has no such values).
    void Write(const float* interleaved, int64_t frames);
    // Completes the temporary file and checks that its header reads back
    // with every frame written; ZthostError otherwise.
    void Finish();
    // Renames the finished file into place.
    void Commit();
    // Finish, then Commit.
    void Close();
    // Samples beyond ±1 written so far; PCM formats clip them.
    int64_t beyond_full_scale() const { return m_beyond; }
    // Where the samples are until Commit, e.g. to read a finished file back.
    const std::string& temporary_path() const;

private:
    std::string m_path;
    std::unique_ptr<AtomicOutput> m_output;
    void* m_file = nullptr;  // SNDFILE*
    int m_channels = 0;
    SampleFormat m_format = SampleFormat::Float;
    int64_t m_frames = 0;
    int64_t m_beyond = 0;
    bool m_finished = false;
};

}  // namespace zthost

#endif
