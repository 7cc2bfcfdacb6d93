/*
 * Reads audio through libsndfile, whole or in runs, and writes WAV files that appear at their
 * destination only once complete. ReadAudioFile is built on AudioReader, which keeps the header's
 * facts and the open handle. WavWriter sends its samples through libsndfile into the temporary
 * file of an AtomicOutput: Write appends blocks, Finish closes the file and reads its header back,
 * and Commit renames it. After Finish no more samples are accepted.
 */
#include "AudioFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "AtomicOutput.h"
#include "InputFile.h"
#include "SystemFiles.h"
#include "ZthostError.h"

namespace zthost {

const char* SampleFormatName(SampleFormat format) {
    switch (format) {
    case SampleFormat::Pcm24: return "pcm24";
    case SampleFormat::Pcm16: return "pcm16";
    case SampleFormat::Float:
    default: return "float";
    }
}

// Picks every channels-th value starting at channel: in stereo, channel 1 takes samples 1, 3, 5
// and so on. A channel the file lacks gives an empty vector.
std::vector<float> AudioData::Channel(int channel) const {
    std::vector<float> out;
    if (channel < 0 || channel >= channels) return out;
    out.reserve(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        out.push_back(samples[static_cast<size_t>(i * channels + channel)]);
    return out;
}

namespace {

// Asks libsndfile for the container's name and the sample encoding's name separately and joins
// them with a comma. A name it does not know is left out, so the text can be empty.
std::string DescribeFormat(int format) {
    SF_FORMAT_INFO major{}, minor{};
    major.format = format & SF_FORMAT_TYPEMASK;
    minor.format = format & SF_FORMAT_SUBMASK;
    std::string text;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major) == 0 && major.name)
        text = major.name;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &minor, sizeof minor) == 0 && minor.name)
        text += (text.empty() ? "" : ", ") + std::string(minor.name);
    return text;
}

}  // namespace

bool IsAudioFile(const std::string& path) {
    // Checked before opening, because opening a named pipe would wait for its other end.
    if (sys::KindOf(path) != sys::FileKind::Regular) return false;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return false;
    sf_close(file);
    return true;
}

AudioReader::AudioReader(const std::string& path) : m_path(path) {
    RequireRegularFile(path, "an audio file");
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // There is no handle after a failed open; a null one makes sf_strerror report the error of
    // that open.
    if (!file) throw ZthostError(path + ": cannot read it as audio: " + sf_strerror(nullptr));
    m_file = file;
    m_info.rate = info.samplerate;
    m_info.channels = info.channels;
    m_info.frames = info.frames;
    m_info.format_name = DescribeFormat(info.format);
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    // A float keeps 24 significant bits, so a 32-bit sample of 16777217 (2^24 + 1) would be
    // rounded to 16777216 and a difference of one step could vanish.
    m_info.double_precision = subtype == SF_FORMAT_DOUBLE || subtype == SF_FORMAT_PCM_32 ||
                              subtype == SF_FORMAT_ALAC_32;
    // The pointer belongs to libsndfile, so the text is copied while the file is open; null means
    // there is no comment.
    if (const char* comment = sf_get_string(file, SF_STR_COMMENT)) m_info.comment = comment;
}

AudioReader::~AudioReader() { sf_close(static_cast<SNDFILE*>(m_file)); }

int64_t AudioReader::Read(float* interleaved, int64_t frames) {
    const sf_count_t got = sf_readf_float(static_cast<SNDFILE*>(m_file), interleaved, frames);
    return got < 0 ? 0 : got;
}

int64_t AudioReader::Read(double* interleaved, int64_t frames) {
    const sf_count_t got = sf_readf_double(static_cast<SNDFILE*>(m_file), interleaved, frames);
    return got < 0 ? 0 : got;
}

void AudioReader::Seek(int64_t frame) {
    if (sf_seek(static_cast<SNDFILE*>(m_file), frame, SEEK_SET) != frame)
        throw ZthostError(m_path + ": cannot seek to frame " + std::to_string(frame) + ": " +
                          sf_strerror(static_cast<SNDFILE*>(m_file)));
}

// Stereo gives 65536 / 2 = 32768 frames. The inner max prevents a division by zero, the outer one
// keeps a run from being empty when there are more than 65536 channels.
int64_t AudioReader::RunFrames() const { return std::max<int64_t>(1, kRunSamples / std::max(1, channels())); }

AudioData ReadAudioFile(const std::string& path) {
    AudioReader reader(path);
    AudioData data;
    static_cast<AudioFileInfo&>(data) = reader.info();
    // Counted in 64 bits: on a 32-bit machine frames times channels can pass
    // 2^32, where a size_t product would wrap to a small buffer.
    const uint64_t samples = static_cast<uint64_t>(std::max<int64_t>(reader.frames(), 0)) *
                             static_cast<uint64_t>(std::max(reader.channels(), 0));
    // Tested before the cast to size_t below, which could otherwise cut the count down and
    // allocate too little for the read.
    if (samples > std::min<uint64_t>(data.samples.max_size(), SIZE_MAX / sizeof(float)))
        throw ZthostError(path + ": too large to read into memory (" + std::to_string(samples) + " samples)");
    // A size within the limit can still exceed the memory available; the failed allocation is
    // reported in the same words.
    try {
        data.samples.resize(static_cast<size_t>(samples));
    } catch (const std::exception&) {
        throw ZthostError(path + ": too large to read into memory (" + std::to_string(samples) + " samples)");
    }
    // The header may promise more frames than the file yields. Both frames and the vector are cut
    // to what was read, so that samples holds frames * channels values.
    data.frames = reader.Read(data.samples.data(), reader.frames());
    data.samples.resize(static_cast<size_t>(data.frames) * static_cast<size_t>(data.channels));
    return data;
}

int BytesPerSample(SampleFormat format) {
    switch (format) {
    case SampleFormat::Pcm24: return 3;
    case SampleFormat::Pcm16: return 2;
    case SampleFormat::Float:
    default: return 4;
    }
}

int64_t MaxWavFrames(int channels, SampleFormat format, uint64_t metadata_bytes) {
    // RIFF, fmt, fact and data headers and the text chunks' own headers and
    // padding fit well within this.
    const uint64_t header_bytes = 1024 + metadata_bytes;
    // Refusing these first avoids a division by zero and keeps the unsigned subtraction below from
    // wrapping to a huge count.
    if (channels < 1 || header_bytes >= kWavMaxBytes) return 0;
    const uint64_t frame_bytes = static_cast<uint64_t>(channels) * static_cast<uint64_t>(BytesPerSample(format));
    // Stereo float without metadata: (4294967295 - 1024) / 8 = 536870783 frames, rounded down so
    // that the last frame fits whole.
    return static_cast<int64_t>((kWavMaxBytes - header_bytes) / frame_bytes);
}

WavWriter::WavWriter(const std::string& path, int channels, int rate, SampleFormat format,
                     const AudioMetadata& metadata)
    : m_path(path), m_output(new AtomicOutput(path, "output")), m_channels(channels), m_format(format) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    const int subtype = format == SampleFormat::Pcm24   ? SF_FORMAT_PCM_24
                        : format == SampleFormat::Pcm16 ? SF_FORMAT_PCM_16
                                                        : SF_FORMAT_FLOAT;
    info.format = SF_FORMAT_WAV | subtype;
    // SF_FALSE leaves the descriptor open when libsndfile closes the file: it belongs to m_output,
    // whose Commit still has to flush it.
    SNDFILE* file = sf_open_fd(m_output->fd(), SFM_WRITE, &info, SF_FALSE);
    // The destructor does not run when the constructor throws, but m_output is already built and
    // is destroyed, which removes the temporary file.
    if (!file) throw ZthostError(path + ": cannot write the output file: " + sf_strerror(nullptr));
    m_file = file;
    // No PEAK chunk: it carries the time of writing, and the same render
    // must give the same bytes.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // PCM: clip what lies beyond full scale instead of letting it wrap.
    if (format != SampleFormat::Float) sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_set_string(file, SF_STR_SOFTWARE, "zthost");
    if (!metadata.title.empty()) sf_set_string(file, SF_STR_TITLE, metadata.title.c_str());
    if (!metadata.comment.empty()) sf_set_string(file, SF_STR_COMMENT, metadata.comment.c_str());
}

WavWriter::~WavWriter() {
    if (m_file) sf_close(static_cast<SNDFILE*>(m_file));
    // m_output removes the temporary file unless it was committed.
}

// Checks the whole block before handing it to libsndfile, so a refused PCM block is not written in
// part. The frame named in the message counts from the start of the file: in the first stereo
// block, i = 5 is frame 2.
void WavWriter::Write(const float* interleaved, int64_t frames) {
    if (!m_file || m_finished) throw ZthostError(m_path + ": writing after the file was finished");
    const int64_t n = frames * m_channels;
    for (int64_t i = 0; i < n; ++i) {
        // Exactly 1.0 is not beyond. NaN compares false and is not counted, while an infinity is.
        if (std::fabs(interleaved[i]) > 1.0f) ++m_beyond;
        if (m_format != SampleFormat::Float && !std::isfinite(interleaved[i]))
            throw ZthostError(m_path + ": frame " + std::to_string(m_frames + i / m_channels) + " is " +
                              (std::isnan(interleaved[i]) ? "NaN" : "infinite") + ", which " +
                              SampleFormatName(m_format) +
                              " cannot hold; nothing was written (--format float keeps such samples)");
    }
    const sf_count_t written = sf_writef_float(static_cast<SNDFILE*>(m_file), interleaved, frames);
    if (written != frames)
        throw ZthostError(m_path + ": writing failed: " + sf_strerror(static_cast<SNDFILE*>(m_file)));
    m_frames += frames;
}

void WavWriter::Finish() {
    if (m_finished) return;
    SNDFILE* file = static_cast<SNDFILE*>(m_file);
    // Cleared before closing, so that the destructor does not close the same handle again if a
    // step below throws.
    m_file = nullptr;
    if (sf_close(file) != 0) throw ZthostError(m_path + ": closing the file failed");
    // The header is rewritten on closing: a device that refused it leaves
    // a file that does not read back whole.
    SF_INFO info{};
    SNDFILE* check = sf_open(m_output->temporary_path().c_str(), SFM_READ, &info);
    if (!check) throw ZthostError(m_path + ": writing failed: the file does not read back");
    sf_close(check);
    // m_frames counts what Write handed over successfully, so a header that was cut short or never
    // updated shows up here, before anything is renamed.
    if (info.frames != m_frames || info.channels != m_channels)
        throw ZthostError(m_path + ": writing failed: the file reads back with " + std::to_string(info.frames) +
                          " frames instead of " + std::to_string(m_frames));
    m_finished = true;
}

void WavWriter::Commit() {
    // Returns at once if the caller has already finished the file, for example to read it back;
    // otherwise a failed check throws here and the destination stays untouched.
    Finish();
    m_output->Commit();
}

void WavWriter::Close() { Commit(); }

const std::string& WavWriter::temporary_path() const { return m_output->temporary_path(); }

}  // namespace zthost
