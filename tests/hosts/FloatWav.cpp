/*
 * Builds a whole WAV image in memory, a header and then interleaved 32-bit float samples, before
 * the disk is touched. The Put helpers append to one byte vector, so the order of the calls is the
 * order of the header's fields.
 */
#include "FloatWav.h"

#include <cstdio>
#include <cstring>

namespace hosts {

namespace {

// Low byte first, as WAV wants it on any machine.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

bool WriteFloatWav(const std::string& path, const std::vector<std::vector<float>>& channels, uint32_t rate) {
    const uint32_t count = static_cast<uint32_t>(channels.size());
    const uint32_t frames = count ? static_cast<uint32_t>(channels[0].size()) : 0;
    // Four bytes a sample: 2 channels of 48000 frames make 384000.
    const uint32_t data_bytes = frames * count * 4;
    std::vector<uint8_t> out;
    out.reserve(44 + data_bytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and field: 44 header bytes less 8.
    Put32(out, 36 + data_bytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 3);  // IEEE float
    Put16(out, count);
    Put32(out, rate);
    Put32(out, rate * count * 4);
    Put16(out, count * 4);
    Put16(out, 32);
    PutTag(out, "data");
    Put32(out, data_bytes);
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < count; ++c) {
            uint32_t bits;
            // Copies the float's bit pattern; a cast would convert the value.
            std::memcpy(&bits, &channels[c][i], 4);
            Put32(out, bits);
        }
    }
    const std::string temporary = path + ".partial";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // Buffered bytes may fail only at the close, so both results count.
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());
        return false;
    }
    std::remove(path.c_str());  // Windows' rename does not replace
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace hosts
