#include "AudioFile.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>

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

std::vector<float> AudioData::Channel(int channel) const {
    std::vector<float> out;
    if (channel < 0 || channel >= channels) return out;
    out.reserve(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        out.push_back(samples[static_cast<size_t>(i * channels + channel)]);
    return out;
}

namespace {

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

AudioData ReadAudioFile(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) throw ZthostError(path + ": cannot read it as audio: " + sf_strerror(nullptr));
    AudioData data;
    data.rate = info.samplerate;
    data.channels = info.channels;
    data.format_name = DescribeFormat(info.format);
    if (const char* comment = sf_get_string(file, SF_STR_COMMENT)) data.comment = comment;
    try {
        data.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    } catch (const std::exception&) {
        sf_close(file);
        throw ZthostError(path + ": too large to read into memory");
    }
    const sf_count_t got = sf_readf_float(file, data.samples.data(), info.frames);
    data.frames = got < 0 ? 0 : got;
    data.samples.resize(static_cast<size_t>(data.frames) * static_cast<size_t>(info.channels));
    sf_close(file);
    return data;
}

WavWriter::WavWriter(const std::string& path, int channels, int rate, SampleFormat format,
                     const AudioMetadata& metadata)
    : m_path(path), m_channels(channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    const int subtype = format == SampleFormat::Pcm24   ? SF_FORMAT_PCM_24
                        : format == SampleFormat::Pcm16 ? SF_FORMAT_PCM_16
                                                        : SF_FORMAT_FLOAT;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw ZthostError(path + ": cannot write the output file: " + sf_strerror(nullptr));
    m_file = file;
    // PCM: clip what lies beyond full scale instead of letting it wrap.
    if (format != SampleFormat::Float) sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_set_string(file, SF_STR_SOFTWARE, "zthost");
    if (!metadata.title.empty()) sf_set_string(file, SF_STR_TITLE, metadata.title.c_str());
    if (!metadata.comment.empty()) sf_set_string(file, SF_STR_COMMENT, metadata.comment.c_str());
}

WavWriter::~WavWriter() {
    if (m_closed) return;
    if (m_file) sf_close(static_cast<SNDFILE*>(m_file));
    std::remove(m_path.c_str());
}

void WavWriter::Write(const float* interleaved, int64_t frames) {
    const int64_t n = frames * m_channels;
    for (int64_t i = 0; i < n; ++i)
        if (std::fabs(interleaved[i]) > 1.0f) ++m_beyond;
    const sf_count_t written = sf_writef_float(static_cast<SNDFILE*>(m_file), interleaved, frames);
    if (written != frames)
        throw ZthostError(m_path + ": writing failed: " + sf_strerror(static_cast<SNDFILE*>(m_file)));
}

void WavWriter::Close() {
    if (m_closed) return;
    SNDFILE* file = static_cast<SNDFILE*>(m_file);
    m_file = nullptr;
    if (sf_close(file) != 0) throw ZthostError(m_path + ": closing the file failed");
    m_closed = true;
}

}  // namespace zthost
