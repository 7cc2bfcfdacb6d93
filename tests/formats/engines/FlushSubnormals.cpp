// flush_subnormals [--positive-zeros] IN OUT: IN with every subnormal sample
// made a zero of its sign, as an engine that runs with denormals-are-zero and
// flush-to-zero (Csound) reads and writes it; with --positive-zeros every
// zero is +0 (Csound adds each output channel but the first of a k-cycle to
// a cleared buffer, and 0 + -0 is +0). Any channel count; OUT is 32-bit
// float WAV.
// Exit 0 on success, 1 with a message when a file cannot be read or written.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    const bool positive_zeros = argc == 4 && std::strcmp(argv[1], "--positive-zeros") == 0;
    if (argc != 3 && !positive_zeros) {
        std::fprintf(stderr, "usage: flush_subnormals [--positive-zeros] IN OUT\n");
        return 1;
    }
    argv += argc - 3;
    SF_INFO info{};
    SNDFILE* in = sf_open(argv[1], SFM_READ, &info);
    if (!in) {
        std::fprintf(stderr, "flush_subnormals: cannot read %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    std::vector<float> samples(static_cast<size_t>(info.frames) * info.channels);
    const bool read = sf_readf_float(in, samples.data(), info.frames) == info.frames;
    sf_close(in);
    if (!read) {
        std::fprintf(stderr, "flush_subnormals: short read of %s\n", argv[1]);
        return 1;
    }
    for (float& x : samples)
        if (std::fpclassify(x) == FP_SUBNORMAL || (positive_zeros && x == 0.0f))
            x = std::signbit(x) && !positive_zeros ? -0.0f : 0.0f;
    const sf_count_t frames = info.frames;  // sf_open for writing clears it
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* out = sf_open(argv[2], SFM_WRITE, &info);
    if (!out) {
        std::fprintf(stderr, "flush_subnormals: cannot write %s: %s\n", argv[2], sf_strerror(nullptr));
        return 1;
    }
    const bool written = sf_writef_float(out, samples.data(), frames) == frames;
    sf_close(out);
    if (!written) std::fprintf(stderr, "flush_subnormals: short write to %s\n", argv[2]);
    return written ? 0 : 1;
}
