// Audio files through libsndfile: the WAV zthost renders into, and any file
// libsndfile reads, for stats, diff and envelopes.
#ifndef KRAKLE_ZTHOST_AUDIOFILE_H
#define KRAKLE_ZTHOST_AUDIOFILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace zthost {

enum class SampleFormat { Float, Pcm24, Pcm16 };

// "float", "pcm24", "pcm16".
const char* SampleFormatName(SampleFormat format);

// A whole file in memory: samples interleaved, as floats. Float files give
// their stored values unchanged; PCM files give values scaled to [-1, 1).
struct AudioData {
    int rate = 0;
    int channels = 0;
    int64_t frames = 0;
    std::vector<float> samples;
    std::string comment;      // the file's comment metadata, if any
    std::string format_name;  // e.g. "WAV, 32-bit float"

    std::vector<float> Channel(int channel) const;
};

// Reads path; ZthostError naming the file and libsndfile's reason when it
// cannot be read.
AudioData ReadAudioFile(const std::string& path);

// Metadata stored with a render so that it can be repeated.
struct AudioMetadata {
    std::string title;    // e.g. the module name
    std::string comment;  // the settings
};

// Writes a WAV file block by block. The file is created by the constructor
// (ZthostError when it cannot be) and removed again unless Close succeeds,
// so a failed render leaves nothing behind.
class WavWriter {
public:
    WavWriter(const std::string& path, int channels, int rate, SampleFormat format,
              const AudioMetadata& metadata);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    void Write(const float* interleaved, int64_t frames);
    void Close();
    // Samples beyond ±1 written so far; PCM formats clip them.
    int64_t beyond_full_scale() const { return m_beyond; }

private:
    std::string m_path;
    void* m_file = nullptr;  // SNDFILE*
    int m_channels = 0;
    int64_t m_beyond = 0;
    bool m_closed = false;
};

}  // namespace zthost

#endif
