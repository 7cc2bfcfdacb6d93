// Writes and reads the WAV files the format hosts' tests compare:
//
//   format_test_signals inputs DIR       the test inputs (below)
//   format_test_signals split FILE DIR   one mono file per channel: DIR/1.wav, DIR/2.wav, ...
//   format_test_signals join OUT IN...   the channels of every IN, in order, as one file
//   format_test_signals pd-record IN OUT IN as Pd's tabwrite~ records it: -0,
//                                        subnormals, huge values, infinities and NaN as +0
//   format_test_signals ecasound IN OUT  IN as ecasound writes it: samples beyond +-1
//                                        and NaN as +-1 (NaN as +1), subnormals as 0
//                                        of their sign
//   format_test_signals limit IN OUT     IN through the DAW plug-ins' limit: beyond
//                                        +-1 as +-1, NaN as 0
//   format_test_signals scale IN OUT FACTOR   IN times FACTOR (strtod: hex floats
//                                        too) in double, rounded once to float
//   format_test_signals frames FILE      prints the file's frame count
//   format_test_signals cut IN OUT FROM COUNT   frames [FROM, FROM + COUNT) of IN
//   format_test_signals onset REC REF    prints the first frame F of the mono REC
//                                        from which on REC equals REF from its
//                                        start, to the bit, to REC's end; -1 if none
//   format_test_signals find REC REF COUNT   prints the first frame of the mono REF
//                                        at which the first COUNT frames of the mono
//                                        REC appear, to the bit; -1 if nowhere
//   format_test_signals pad IN OUT FRAMES   IN after FRAMES copies of its first frame
//   format_test_signals timeline REC LOG CHANNEL [REF...]
//                                        the recording of krakle_jack_probe against
//                                        timeline frames: for every rolling cycle of
//                                        LOG, a line "OFFSET FRAME MATCH": the index
//                                        (from 1) of the first mono REF whose frames
//                                        [FRAME, FRAME + COUNT) equal the cycle's
//                                        samples of REC's CHANNEL (from 1) to the
//                                        bit, 0 if none. Without a REF, the recording
//                                        is its own: MATCH is "differs" where a frame
//                                        the cycle plays again differs from what it
//                                        played first, else "same" where it plays a
//                                        frame again, "first" where none
//   format_test_signals whole FILE CHANNELS FRAMES   exit 0 when FILE is a whole WAV
//                                        of CHANNELS x FRAMES 32-bit float samples:
//                                        its chunks add up to its length (a writer
//                                        that crashed leaves a short or torn file)
//   format_test_signals flushed REC REF  the mono REC against the mono REF as a host
//                                        with denormal protection writes it: where REF
//                                        holds -0 or a subnormal, REC may hold +0; every
//                                        other sample to the bit. Prints the counts;
//                                        exit 0 when no other sample differs
//   format_test_signals silent FILE      exit 0 when every sample of the mono FILE is +-0
//   format_test_signals independent A B  the mono B against the mono A as noise of its
//                                        own: prints B's peak, the samples equal in both
//                                        and the correlation; exit 0 when B is not silent,
//                                        the correlation is below 0.05 and fewer than 1 %
//                                        of the samples are equal
//
// inputs writes, all 32-bit float at 48000 Hz:
//   inputs3.wav            Gain, Range, Sparse as three channels (for the per-sample plug-in)
//   gain.wav, range.wav, sparse.wav     the same channels as mono envelopes (for zthost)
//   silence.wav            a mono file of the same length (lv2file's length for a generator)
//
// The inputs: Sparse a ramp from 0.05 to 1.6, Gain and Range random on every
// sample, all three held for 5000 samples (longer than the held-samples
// table needs), and -0, subnormals, NaN and infinity on a few samples.
// Exit 0 on success, 1 with a message when a file cannot be read or written.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "noise/math/NoiseBits.h"

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 20000;
constexpr int kHeldFirst = 6000;
constexpr int kHeldFrames = 5000;

bool WriteWav(const std::string& path, const std::vector<float>& interleaved, int channels) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "format_test_signals: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    const bool ok = sf_writef_float(file, interleaved.data(), frames) == frames;
    sf_close(file);
    if (!ok) std::fprintf(stderr, "format_test_signals: short write to %s\n", path.c_str());
    return ok;
}

bool ReadWav(const std::string& path, std::vector<float>& interleaved, SF_INFO& info) {
    info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "format_test_signals: cannot read %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
    interleaved.assign(static_cast<size_t>(info.frames) * info.channels, 0.0f);
    const bool ok = sf_readf_float(file, interleaved.data(), info.frames) == info.frames;
    sf_close(file);
    if (!ok) std::fprintf(stderr, "format_test_signals: short read of %s\n", path.c_str());
    return ok;
}

// A value in [low, high) from the generator's raw 32-bit output (the same on
// every standard library, unlike the distributions).
float Uniform(std::mt19937& random, float low, float high) {
    return low + (high - low) * static_cast<float>(random() >> 8) / 16777216.0f;
}

bool WriteInputs(const std::string& dir) {
    std::mt19937 random(20240611u);
    std::vector<float> channels[3];  // gain, range, sparse
    for (auto& channel : channels) channel.resize(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        channels[0][i] = Uniform(random, -1.0f, 12.0f);
        channels[1][i] = Uniform(random, -1.0f, 12.0f);
        channels[2][i] = 0.05f + (1.6f - 0.05f) * static_cast<float>(i) / (kFrames - 1);
    }
    for (int i = kHeldFirst; i < kHeldFirst + kHeldFrames; ++i) {
        for (auto& channel : channels) channel[i] = channel[kHeldFirst];
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float subnormal = std::numeric_limits<float>::denorm_min() * 4096.0f;
    const float infinity = std::numeric_limits<float>::infinity();
    const struct { int channel, frame; float value; } specials[] = {
        {0, 100, -0.0f}, {0, 101, -0.0f}, {1, 102, -0.0f}, {2, 103, -0.0f},
        {0, 200, subnormal}, {1, 201, subnormal}, {2, 202, subnormal}, {2, 203, -subnormal},
        {0, 300, nan}, {1, 301, nan}, {2, 302, nan}, {0, 303, infinity}, {1, 304, -infinity},
        {0, 400, -0.0f}, {1, 400, -0.0f}, {2, 400, -0.0f},
    };
    for (const auto& special : specials) channels[special.channel][special.frame] = special.value;

    std::vector<float> three(static_cast<size_t>(kFrames) * 3);
    for (int i = 0; i < kFrames; ++i) {
        for (int c = 0; c < 3; ++c) three[static_cast<size_t>(i) * 3 + c] = channels[c][i];
    }
    if (!WriteWav(dir + "/inputs3.wav", three, 3)) return false;
    const char* names[3] = {"gain", "range", "sparse"};
    for (int c = 0; c < 3; ++c) {
        if (!WriteWav(dir + "/" + names[c] + ".wav", channels[c], 1)) return false;
    }
    return WriteWav(dir + "/silence.wav", std::vector<float>(kFrames, 0.0f), 1);
}

bool Split(const std::string& path, const std::string& dir) {
    std::vector<float> interleaved;
    SF_INFO info;
    if (!ReadWav(path, interleaved, info)) return false;
    for (int c = 0; c < info.channels; ++c) {
        std::vector<float> channel(static_cast<size_t>(info.frames));
        for (sf_count_t i = 0; i < info.frames; ++i) channel[i] = interleaved[i * info.channels + c];
        if (!WriteWav(dir + "/" + std::to_string(c + 1) + ".wav", channel, 1)) return false;
    }
    return true;
}

bool Join(const std::string& out_path, int count, char** in_paths) {
    std::vector<std::vector<float>> files(count);
    std::vector<int> channels(count);
    sf_count_t frames = -1;
    int total = 0;
    for (int f = 0; f < count; ++f) {
        SF_INFO info;
        if (!ReadWav(in_paths[f], files[f], info)) return false;
        if (frames >= 0 && info.frames != frames) {
            std::fprintf(stderr, "format_test_signals: %s has another length\n", in_paths[f]);
            return false;
        }
        frames = info.frames;
        channels[f] = info.channels;
        total += info.channels;
    }
    std::vector<float> joined;
    joined.reserve(static_cast<size_t>(frames) * total);
    for (sf_count_t i = 0; i < frames; ++i) {
        for (int f = 0; f < count; ++f) {
            for (int c = 0; c < channels[f]; ++c) joined.push_back(files[f][i * channels[f] + c]);
        }
    }
    return WriteWav(out_path, joined, total);
}

// Pd's test for values its table writers replace by 0: an exponent field of
// all zeros or all ones (and the huge values next to them).
bool PdReplacesByZero(float x) {
    const uint32_t bits = noise::BitsOf(x);
    return (bits & 0x20000000u) == ((bits >> 1) & 0x20000000u);
}

bool PdRecord(const std::string& in_path, const std::string& out_path) {
    std::vector<float> interleaved;
    SF_INFO info;
    if (!ReadWav(in_path, interleaved, info)) return false;
    for (float& x : interleaved) {
        if (PdReplacesByZero(x)) x = 0.0f;
    }
    return WriteWav(out_path, interleaved, info.channels);
}

bool EcasoundWrite(const std::string& in_path, const std::string& out_path) {
    std::vector<float> interleaved;
    SF_INFO info;
    if (!ReadWav(in_path, interleaved, info)) return false;
    for (float& x : interleaved) {
        if (x < -1.0f) {
            x = -1.0f;
        } else if (!(x <= 1.0f)) {
            x = 1.0f;  // NaN too
        } else if (x != 0.0f && std::fabs(x) < std::numeric_limits<float>::min()) {
            x = std::copysign(0.0f, x);
        }
    }
    return WriteWav(out_path, interleaved, info.channels);
}

// The DAW plug-ins' limit: beyond +-1 as +-1, NaN as 0.
bool Limit(const std::string& in_path, const std::string& out_path) {
    std::vector<float> interleaved;
    SF_INFO info;
    if (!ReadWav(in_path, interleaved, info)) return false;
    for (float& x : interleaved) x = x > 1.0f ? 1.0f : x < -1.0f ? -1.0f : x == x ? x : 0.0f;
    return WriteWav(out_path, interleaved, info.channels);
}

// Every sample times factor, as the DAW plug-ins' level scales: in double,
// rounded once to float.
bool Scale(const std::string& in_path, const std::string& out_path, double factor) {
    std::vector<float> interleaved;
    SF_INFO info;
    if (!ReadWav(in_path, interleaved, info)) return false;
    for (float& x : interleaved) x = static_cast<float>(static_cast<double>(x) * factor);
    return WriteWav(out_path, interleaved, info.channels);
}

bool Cut(const std::string& in_path, const std::string& out_path, long long from, long long count) {
    std::vector<float> interleaved;
    SF_INFO info;
    if (!ReadWav(in_path, interleaved, info)) return false;
    if (from < 0 || count < 1 || from + count > info.frames) {
        std::fprintf(stderr, "format_test_signals: %s has no frames [%lld, %lld)\n", in_path.c_str(), from, from + count);
        return false;
    }
    const auto first = interleaved.begin() + from * info.channels;
    return WriteWav(out_path, std::vector<float>(first, first + count * info.channels), info.channels);
}

bool SameBits(const float* a, const float* b, size_t count, size_t a_stride = 1) {
    for (size_t i = 0; i < count; ++i) {
        if (noise::BitsOf(a[i * a_stride]) != noise::BitsOf(b[i])) return false;
    }
    return true;
}

bool ReadMono(const std::string& path, std::vector<float>& samples) {
    SF_INFO info;
    if (!ReadWav(path, samples, info)) return false;
    if (info.channels == 1) return true;
    std::fprintf(stderr, "format_test_signals: %s is not mono\n", path.c_str());
    return false;
}

bool Onset(const std::string& rec_path, const std::string& ref_path) {
    std::vector<float> rec, ref;
    if (!ReadMono(rec_path, rec) || !ReadMono(ref_path, ref)) return false;
    for (size_t from = 0; from < rec.size(); ++from) {
        const size_t count = rec.size() - from;
        if (count <= ref.size() && SameBits(rec.data() + from, ref.data(), count)) {
            std::printf("%zu\n", from);
            return true;
        }
    }
    std::printf("-1\n");
    return true;
}

bool Find(const std::string& rec_path, const std::string& ref_path, long long count) {
    std::vector<float> rec, ref;
    if (!ReadMono(rec_path, rec) || !ReadMono(ref_path, ref)) return false;
    if (count < 1 || count > static_cast<long long>(rec.size())) {
        std::fprintf(stderr, "format_test_signals: %s has fewer than %lld frames\n", rec_path.c_str(), count);
        return false;
    }
    const auto n = static_cast<size_t>(count);
    for (size_t at = 0; at + n <= ref.size(); ++at) {
        if (SameBits(ref.data() + at, rec.data(), n)) {
            std::printf("%zu\n", at);
            return true;
        }
    }
    std::printf("-1\n");
    return true;
}

bool Pad(const std::string& in_path, const std::string& out_path, long long frames) {
    std::vector<float> interleaved;
    SF_INFO info;
    if (!ReadWav(in_path, interleaved, info)) return false;
    if (frames < 0 || info.frames < 1) {
        std::fprintf(stderr, "format_test_signals: cannot pad %s by %lld frames\n", in_path.c_str(), frames);
        return false;
    }
    std::vector<float> padded;
    padded.reserve(interleaved.size() + static_cast<size_t>(frames) * info.channels);
    for (long long i = 0; i < frames; ++i) padded.insert(padded.end(), interleaved.begin(), interleaved.begin() + info.channels);
    padded.insert(padded.end(), interleaved.begin(), interleaved.end());
    return WriteWav(out_path, padded, info.channels);
}

bool Timeline(const std::string& rec_path, const std::string& log_path, int channel, int ref_count, char** ref_paths) {
    std::vector<float> rec;
    SF_INFO info;
    if (!ReadWav(rec_path, rec, info)) return false;
    if (channel < 1 || channel > info.channels) {
        std::fprintf(stderr, "format_test_signals: %s has no channel %d\n", rec_path.c_str(), channel);
        return false;
    }
    std::vector<std::vector<float>> refs(static_cast<size_t>(ref_count));
    for (int r = 0; r < ref_count; ++r) {
        if (!ReadMono(ref_paths[r], refs[r])) return false;
    }
    FILE* log = std::fopen(log_path.c_str(), "r");
    if (!log) {
        std::fprintf(stderr, "format_test_signals: cannot read %s\n", log_path.c_str());
        return false;
    }
    // Without a REF: the samples each timeline frame played first, and which frames have played.
    std::vector<float> first_played;
    std::vector<bool> played;
    unsigned long long offset = 0, frame = 0, count = 0;
    char state[16];
    bool ok = true;
    while (std::fscanf(log, "%llu %15s %llu %llu", &offset, state, &frame, &count) == 4) {
        if (std::strcmp(state, "rolling") != 0) continue;
        if (offset + count > static_cast<unsigned long long>(info.frames)) {
            std::fprintf(stderr, "format_test_signals: %s is shorter than %s says\n", rec_path.c_str(), log_path.c_str());
            ok = false;
            break;
        }
        const float* samples = rec.data() + offset * info.channels + (channel - 1);
        if (ref_count == 0) {
            if (played.size() < frame + count) {
                played.resize(frame + count, false);
                first_played.resize(frame + count, 0.0f);
            }
            bool fresh = true, differs = false;
            for (unsigned long long i = 0; i < count; ++i) {
                const float x = samples[i * info.channels];
                if (!played[frame + i]) {
                    played[frame + i] = true;
                    first_played[frame + i] = x;
                } else {
                    fresh = false;
                    differs = differs || noise::BitsOf(first_played[frame + i]) != noise::BitsOf(x);
                }
            }
            const char* match = differs ? "differs" : fresh ? "first" : "same";
            std::printf("%llu %llu %s\n", offset, frame, match);
            continue;
        }
        int match = 0;
        for (int r = 0; r < ref_count && match == 0; ++r) {
            if (frame + count <= refs[r].size() &&
                SameBits(samples, refs[r].data() + frame, count, static_cast<size_t>(info.channels)))
                match = r + 1;
        }
        std::printf("%llu %llu %d\n", offset, frame, match);
    }
    std::fclose(log);
    return ok;
}

// Little-endian fields of a WAV header.
uint32_t Le32(const std::vector<unsigned char>& d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}
uint16_t Le16(const std::vector<unsigned char>& d, size_t at) { return static_cast<uint16_t>(d[at] | d[at + 1] << 8); }

// libsndfile reads a torn file as far as it goes, so the chunks are walked here.
bool Whole(const std::string& path, long long channels, long long frames) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto says = [&](const char* what) {
        std::printf("%s: %s\n", path.c_str(), what);
        return false;
    };
    if (!in.good() && !in.eof()) return says("cannot be read");
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0)
        return says("not a WAV file");
    if (Le32(d, 4) + 8ull != d.size()) return says("its RIFF size is not its length");
    bool have_format = false, have_data = false;
    uint16_t tag = 0, file_channels = 0, bits = 0;
    uint64_t data_size = 0;
    for (size_t at = 12; at + 8 <= d.size();) {
        const uint64_t size = Le32(d, at + 4);
        if (at + 8 + size > d.size()) return says("a chunk runs past the end");
        if (std::memcmp(d.data() + at, "fmt ", 4) == 0 && size >= 16) {
            have_format = true;
            tag = Le16(d, at + 8);
            file_channels = Le16(d, at + 10);
            bits = Le16(d, at + 22);
        } else if (std::memcmp(d.data() + at, "data", 4) == 0) {
            have_data = true;
            data_size = size;
        }
        at += 8 + size + (size & 1);
    }
    if (!have_format || !have_data) return says("no format or no data chunk");
    if ((tag != 3 && tag != 0xFFFE) || bits != 32) return says("not 32-bit float");
    if (file_channels != channels || data_size != static_cast<uint64_t>(channels * frames * 4))
        return says("another number of channels or frames");
    return true;
}

bool Flushed(const std::string& rec_path, const std::string& ref_path) {
    std::vector<float> rec, ref;
    if (!ReadMono(rec_path, rec) || !ReadMono(ref_path, ref)) return false;
    if (rec.size() != ref.size()) {
        std::fprintf(stderr, "format_test_signals: %s and %s differ in length\n", rec_path.c_str(), ref_path.c_str());
        return false;
    }
    size_t same = 0, zeros = 0, flushed = 0, others = 0, first_other = 0;
    for (size_t i = 0; i < rec.size(); ++i) {
        const uint32_t got = noise::BitsOf(rec[i]), want = noise::BitsOf(ref[i]);
        if (got == want) {
            ++same;
        } else if (got == 0 && want == 0x80000000u) {
            ++zeros;
        } else if (got == 0 && (want & 0x7F800000u) == 0) {
            ++flushed;
        } else if (others++ == 0) {
            first_other = i;
        }
    }
    std::printf("%zu of %zu samples bit for bit, %zu -0 written as +0, %zu subnormals flushed, %zu others\n", same,
                rec.size(), zeros, flushed, others);
    if (others != 0)
        std::printf("first other at frame %zu: %.9g, expected %.9g\n", first_other, rec[first_other], ref[first_other]);
    return others == 0;
}

bool Silent(const std::string& path) {
    std::vector<float> samples;
    if (!ReadMono(path, samples)) return false;
    for (float x : samples) {
        if ((noise::BitsOf(x) & 0x7FFFFFFFu) != 0) return false;
    }
    return true;
}

bool Independent(const std::string& a_path, const std::string& b_path) {
    std::vector<float> a, b;
    if (!ReadMono(a_path, a) || !ReadMono(b_path, b)) return false;
    if (a.size() != b.size() || a.empty()) {
        std::fprintf(stderr, "format_test_signals: %s and %s differ in length\n", a_path.c_str(), b_path.c_str());
        return false;
    }
    const double n = static_cast<double>(a.size());
    double mean_a = 0, mean_b = 0, peak = 0;
    size_t equal = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        mean_a += a[i];
        mean_b += b[i];
        peak = std::max(peak, std::fabs(static_cast<double>(b[i])));
        if (noise::BitsOf(a[i]) == noise::BitsOf(b[i])) ++equal;
    }
    mean_a /= n;
    mean_b /= n;
    double sa = 0, sb = 0, sab = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sa += (a[i] - mean_a) * (a[i] - mean_a);
        sb += (b[i] - mean_b) * (b[i] - mean_b);
        sab += (a[i] - mean_a) * (b[i] - mean_b);
    }
    const double r = sa > 0 && sb > 0 ? sab / std::sqrt(sa * sb) : 1.0;
    std::printf("peak %.6f, %zu samples the same in both, correlation %.4f\n", peak, equal, r);
    return sb > 0 && std::fabs(r) < 0.05 && equal < a.size() / 100;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "inputs" && argc == 3) return WriteInputs(argv[2]) ? 0 : 1;
    if (command == "split" && argc == 4) return Split(argv[2], argv[3]) ? 0 : 1;
    if (command == "join" && argc >= 4) return Join(argv[2], argc - 3, argv + 3) ? 0 : 1;
    if (command == "pd-record" && argc == 4) return PdRecord(argv[2], argv[3]) ? 0 : 1;
    if (command == "ecasound" && argc == 4) return EcasoundWrite(argv[2], argv[3]) ? 0 : 1;
    if (command == "limit" && argc == 4) return Limit(argv[2], argv[3]) ? 0 : 1;
    if (command == "scale" && argc == 5) return Scale(argv[2], argv[3], std::strtod(argv[4], nullptr)) ? 0 : 1;
    if (command == "frames" && argc == 3) {
        std::vector<float> interleaved;
        SF_INFO info;
        if (!ReadWav(argv[2], interleaved, info)) return 1;
        std::printf("%lld\n", static_cast<long long>(info.frames));
        return 0;
    }
    if (command == "cut" && argc == 6) return Cut(argv[2], argv[3], std::atoll(argv[4]), std::atoll(argv[5])) ? 0 : 1;
    if (command == "onset" && argc == 4) return Onset(argv[2], argv[3]) ? 0 : 1;
    if (command == "find" && argc == 5) return Find(argv[2], argv[3], std::atoll(argv[4])) ? 0 : 1;
    if (command == "pad" && argc == 5) return Pad(argv[2], argv[3], std::atoll(argv[4])) ? 0 : 1;
    if (command == "timeline" && argc >= 5) return Timeline(argv[2], argv[3], std::atoi(argv[4]), argc - 5, argv + 5) ? 0 : 1;
    if (command == "whole" && argc == 5) return Whole(argv[2], std::atoll(argv[3]), std::atoll(argv[4])) ? 0 : 1;
    if (command == "flushed" && argc == 4) return Flushed(argv[2], argv[3]) ? 0 : 1;
    if (command == "silent" && argc == 3) return Silent(argv[2]) ? 0 : 1;
    if (command == "independent" && argc == 4) return Independent(argv[2], argv[3]) ? 0 : 1;
    std::fprintf(stderr, "usage: format_test_signals inputs DIR | split FILE DIR | join OUT IN... | pd-record IN OUT |"
                         " ecasound IN OUT | limit IN OUT | scale IN OUT FACTOR | frames FILE | cut IN OUT FROM COUNT | onset REC REF | find REC REF COUNT |"
                         " pad IN OUT FRAMES |"
                         " timeline REC LOG CHANNEL [REF...] | whole FILE CHANNELS FRAMES | flushed REC REF |"
                         " silent FILE | independent A B\n");
    return 1;
}
