// Writes scores for scsynth's non-real-time mode (scsynth -N): the OSC
// commands with their SynthDefs built here, in the SynthDef file format 2,
// so that the tests need no sclang. Each score ends with a /c_set at its
// length; the rendered file runs at least that long.
//
//   sc_score match SCORE INPUTS FRAMES   4 channels: Krakle(0.5, 0.5, 0.4, 1)
//                                        held; fed sample by sample with the
//                                        3-channel file INPUTS (through
//                                        BufRd), seed 1; seed 2 switched to 1
//                                        by /n_set at frame 4100; and a
//                                        control-rate gain, 0.5 set to 0.3 by
//                                        /n_set at frame 4100, seed 1
//   sc_score bad SCORE FRAMES            Krakle with bad arguments, a channel
//                                        each: only 3 inputs; seed NaN, -5,
//                                        1e30 and 16777216; gain 1e30, seed 1
//   sc_score bench SCORE SECONDS VOICES KIND   VOICES synths of KIND summed on
//                                        bus 0; KIND is one of floor (DC),
//                                        ramps (the varying inputs alone), white,
//                                        krakle, krakle-varying, tan (the
//                                        truncated Cauchy chain, fixed
//                                        parameters), law-varying (Krakle's
//                                        whole law in 12 UGens over the
//                                        ramps), crackle, dust
// Exit 0 on success, 1 with a message on bad arguments or a failed write.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kRate = 48000;
constexpr int8_t kScalar = 0, kControl = 1, kAudio = 2;

void Put32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<unsigned char>(v >> shift));
}
void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}
void PutFloat(Bytes& b, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(b, bits);
}
void PutPascal(Bytes& b, const std::string& s) {
    b.push_back(static_cast<unsigned char>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// A SynthDef's graph: constants, one control block of parameters, UGens in order.
struct Input {
    int32_t ugen;   // -1: a constant
    int32_t index;  // the output of that UGen, or the constant's index
};
struct UGen {
    std::string name;
    int8_t rate;
    std::vector<Input> inputs;
    std::vector<int8_t> outputs;
    int16_t special;
};
struct SynthDef {
    std::string name;
    std::vector<float> constants;
    std::vector<std::pair<std::string, float>> parameters;
    std::vector<UGen> ugens;

    Input Constant(float value) {
        for (size_t i = 0; i < constants.size(); ++i)
            if (std::memcmp(&constants[i], &value, 4) == 0) return {-1, static_cast<int32_t>(i)};
        constants.push_back(value);
        return {-1, static_cast<int32_t>(constants.size() - 1)};
    }
    // A UGen with outputs of its own rate; returns its first output.
    Input Add(const std::string& ugen, int8_t rate, std::vector<Input> inputs, int outputs = 1, int16_t special = 0) {
        ugens.push_back({ugen, rate, std::move(inputs), std::vector<int8_t>(outputs, rate), special});
        return {static_cast<int32_t>(ugens.size() - 1), 0};
    }
    Input Out(int outputs_of, int index) const { return {outputs_of, index}; }
    int Last() const { return static_cast<int>(ugens.size()) - 1; }

    void Write(Bytes& b) const {
        PutPascal(b, name);
        Put32(b, static_cast<uint32_t>(constants.size()));
        for (float c : constants) PutFloat(b, c);
        Put32(b, static_cast<uint32_t>(parameters.size()));
        for (const auto& p : parameters) PutFloat(b, p.second);
        Put32(b, static_cast<uint32_t>(parameters.size()));
        for (size_t i = 0; i < parameters.size(); ++i) {
            PutPascal(b, parameters[i].first);
            Put32(b, static_cast<uint32_t>(i));
        }
        Put32(b, static_cast<uint32_t>(ugens.size()));
        for (const UGen& u : ugens) {
            PutPascal(b, u.name);
            b.push_back(static_cast<unsigned char>(u.rate));
            Put32(b, static_cast<uint32_t>(u.inputs.size()));
            Put32(b, static_cast<uint32_t>(u.outputs.size()));
            Put16(b, static_cast<uint16_t>(u.special));
            for (const Input& in : u.inputs) {
                Put32(b, static_cast<uint32_t>(in.ugen));
                Put32(b, static_cast<uint32_t>(in.index));
            }
            for (int8_t r : u.outputs) b.push_back(static_cast<unsigned char>(r));
        }
        Put16(b, 0);  // no variants
    }
};

Bytes DefFile(const std::vector<SynthDef>& defs) {
    Bytes b{'S', 'C', 'g', 'f'};
    Put32(b, 2);
    Put16(b, static_cast<uint16_t>(defs.size()));
    for (const SynthDef& d : defs) d.Write(b);
    return b;
}

// OSC messages: an address and arguments of type i, f, s or b.
struct Arg {
    char type;
    int32_t i;
    float f;
    std::string s;
    Bytes blob;
};
Arg I(int32_t v) { return {'i', v, 0, {}, {}}; }
Arg F(float v) { return {'f', 0, v, {}, {}}; }
Arg S(std::string v) { return {'s', 0, 0, std::move(v), {}}; }
Arg B(Bytes v) { return {'b', 0, 0, {}, std::move(v)}; }

void PutOscString(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    do b.push_back(0);
    while (b.size() % 4 != 0);
}

Bytes Message(const std::string& address, const std::vector<Arg>& args) {
    Bytes b;
    PutOscString(b, address);
    std::string tags = ",";
    for (const Arg& a : args) tags += a.type;
    PutOscString(b, tags);
    for (const Arg& a : args) {
        switch (a.type) {
        case 'i': Put32(b, static_cast<uint32_t>(a.i)); break;
        case 'f': PutFloat(b, a.f); break;
        case 's': PutOscString(b, a.s); break;
        case 'b':
            Put32(b, static_cast<uint32_t>(a.blob.size()));
            b.insert(b.end(), a.blob.begin(), a.blob.end());
            while (b.size() % 4 != 0) b.push_back(0);
            break;
        }
    }
    return b;
}

// The score: bundles in time order, each prefixed by its size.
struct Score {
    Bytes bytes;
    void Bundle(double seconds, const std::vector<Bytes>& messages) {
        Bytes b;
        PutOscString(b, "#bundle");
        const auto whole = static_cast<uint32_t>(seconds);
        const auto fraction = static_cast<uint32_t>((seconds - whole) * 4294967296.0);
        Put32(b, whole);
        Put32(b, fraction);
        for (const Bytes& m : messages) {
            Put32(b, static_cast<uint32_t>(m.size()));
            b.insert(b.end(), m.begin(), m.end());
        }
        Put32(bytes, static_cast<uint32_t>(b.size()));
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    bool Write(const char* path) const {
        FILE* file = std::fopen(path, "wb");
        if (!file) {
            std::fprintf(stderr, "sc_score: cannot write %s\n", path);
            return false;
        }
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        return std::fclose(file) == 0 && ok;
    }
};

// Krakle(gain, range, sparse, seed) into Out.ar(bus): the def's last two UGens.
void KrakleOut(SynthDef& d, Input gain, Input range, Input sparse, Input seed, int bus) {
    const Input k = d.Add("Krakle", kAudio, {gain, range, sparse, seed});
    d.Add("Out", kAudio, {d.Constant(static_cast<float>(bus)), k}, 0);
}

SynthDef HeldDef(const std::string& name, float gain, float seed, int bus) {
    SynthDef d{name, {}, {}, {}};
    KrakleOut(d, d.Constant(gain), d.Constant(0.5f), d.Constant(0.4f), d.Constant(seed), bus);
    return d;
}

int Match(const char* path, const char* inputs, int frames) {
    SynthDef fed{"fed", {}, {}, {}};
    const Input phase = fed.Add("Phasor", kAudio,
                                {fed.Constant(0), fed.Constant(1), fed.Constant(0),
                                 fed.Constant(static_cast<float>(frames)), fed.Constant(0)});
    fed.Add("BufRd", kAudio, {fed.Constant(0), phase, fed.Constant(0), fed.Constant(1)}, 3);
    const int read = fed.Last();
    KrakleOut(fed, fed.Out(read, 0), fed.Out(read, 1), fed.Out(read, 2), fed.Constant(1), 1);

    SynthDef seeded{"seeded", {}, {{"seed", 2.0f}}, {}};
    const Input seed = seeded.Add("Control", kControl, {}, 1, 0);
    KrakleOut(seeded, seeded.Constant(0.5f), seeded.Constant(0.5f), seeded.Constant(0.4f), seed, 2);

    SynthDef stepped{"stepped", {}, {{"gain", 0.5f}}, {}};
    const Input gain = stepped.Add("Control", kControl, {}, 1, 0);
    KrakleOut(stepped, gain, stepped.Constant(0.5f), stepped.Constant(0.4f), stepped.Constant(1), 3);

    Score score;
    score.Bundle(0, {Message("/d_recv", {B(DefFile({HeldDef("held", 0.5f, 1, 0), fed, seeded, stepped}))}),
                     Message("/b_allocRead", {I(0), S(inputs)})});
    score.Bundle(0, {Message("/s_new", {S("held"), I(1000), I(1), I(0)}),
                     Message("/s_new", {S("fed"), I(1001), I(1), I(0)}),
                     Message("/s_new", {S("seeded"), I(1002), I(1), I(0)}),
                     Message("/s_new", {S("stepped"), I(1003), I(1), I(0)})});
    score.Bundle(4100.0 / kRate, {Message("/n_set", {I(1002), S("seed"), F(1)}),
                                  Message("/n_set", {I(1003), S("gain"), F(0.3f)})});
    score.Bundle(static_cast<double>(frames) / kRate, {Message("/c_set", {I(0), F(0)})});
    return score.Write(path) ? 0 : 1;
}

int Bad(const char* path, int frames) {
    SynthDef missing{"missing", {}, {}, {}};
    const Input k = missing.Add("Krakle", kAudio, {missing.Constant(0.5f), missing.Constant(0.5f), missing.Constant(0.4f)});
    missing.Add("Out", kAudio, {missing.Constant(0), k}, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<SynthDef> defs = {missing,
                                        HeldDef("nan", 0.5f, nan, 1),
                                        HeldDef("negative", 0.5f, -5, 2),
                                        HeldDef("huge", 0.5f, 1e30f, 3),
                                        HeldDef("last", 0.5f, 16777216.0f, 4),
                                        HeldDef("loud", 1e30f, 1, 5)};
    Score score;
    score.Bundle(0, {Message("/d_recv", {B(DefFile(defs))})});
    std::vector<Bytes> starts;
    for (size_t i = 0; i < defs.size(); ++i)
        starts.push_back(Message("/s_new", {S(defs[i].name), I(static_cast<int32_t>(1000 + i)), I(1), I(0)}));
    score.Bundle(0, starts);
    score.Bundle(static_cast<double>(frames) / kRate, {Message("/c_set", {I(0), F(0)})});
    return score.Write(path) ? 0 : 1;
}

// Three per-sample inputs from cheap oscillators: Gain, Range and Sparse that move every sample.
void VaryingInputs(SynthDef& d, Input out[3]) {
    const float centre[3] = {0.5f, 0.5f, 0.7f}, depth[3] = {0.2f, 0.2f, 0.5f}, hertz[3] = {0.7f, 1.1f, 0.3f};
    for (int i = 0; i < 3; ++i) {
        const Input saw = d.Add("LFSaw", kAudio, {d.Constant(hertz[i]), d.Constant(0)});
        out[i] = d.Add("MulAdd", kAudio, {saw, d.Constant(depth[i]), d.Constant(centre[i])});
    }
}

int Bench(const char* path, double seconds, int voices, const std::string& kind) {
    // The operators' special indices (sclang's Symbol.specialIndex).
    constexpr int16_t kSub = 1, kMul = 2, kDiv = 4, kPow = 25, kTan = 30, kAtan = 33;
    SynthDef d{"voice", {}, {}, {}};
    Input signal{};
    if (kind == "floor") {
        signal = d.Add("DC", kAudio, {d.Constant(0)});
    } else if (kind == "ramps") {
        Input in[3];
        VaryingInputs(d, in);
        signal = d.Add("Sum3", kAudio, {in[0], in[1], in[2]});
    } else if (kind == "white") {
        signal = d.Add("WhiteNoise", kAudio, {});
    } else if (kind == "krakle") {
        signal = d.Add("Krakle", kAudio, {d.Constant(0.5f), d.Constant(0.5f), d.Constant(0.4f), d.Constant(0)});
    } else if (kind == "krakle-varying") {
        Input in[3];
        VaryingInputs(d, in);
        signal = d.Add("Krakle", kAudio, {in[0], in[1], in[2], d.Constant(0)});
    } else if (kind == "tan") {
        // Truncated Cauchy by expression: gain * tan(white * atan(range / gain)).
        const Input white = d.Add("WhiteNoise", kAudio, {});
        const Input angle = d.Add("BinaryOpUGen", kAudio, {white, d.Constant(std::atan(1.0f))}, 1, kMul);
        const Input t = d.Add("UnaryOpUGen", kAudio, {angle}, 1, kTan);
        signal = d.Add("BinaryOpUGen", kAudio, {t, d.Constant(0.5f)}, 1, kMul);
    } else if (kind == "law-varying") {
        // Krakle's law from Gain, Range and Sparse on every sample, 12 UGens:
        // f = 1 - 2^(-10 sparse), h = gain / tan(f pi/2),
        // h * tan(white * atan(range / h)).
        Input in[3];
        VaryingInputs(d, in);
        const auto binary = [&d](Input a, Input b, int16_t op) { return d.Add("BinaryOpUGen", kAudio, {a, b}, 1, op); };
        const auto unary = [&d](Input a, int16_t op) { return d.Add("UnaryOpUGen", kAudio, {a}, 1, op); };
        const Input exponent = binary(in[2], d.Constant(-10.0f), kMul);
        const Input power = binary(d.Constant(2.0f), exponent, kPow);
        const Input f = binary(d.Constant(1.0f), power, kSub);
        const Input core = unary(binary(f, d.Constant(1.5707963705062866f), kMul), kTan);
        const Input h = binary(in[0], core, kDiv);
        const Input bound = unary(binary(in[1], h, kDiv), kAtan);
        const Input angle = binary(d.Add("WhiteNoise", kAudio, {}), bound, kMul);
        signal = binary(h, unary(angle, kTan), kMul);
    } else if (kind == "crackle") {
        signal = d.Add("Crackle", kAudio, {d.Constant(1.9f)});
    } else if (kind == "dust") {
        signal = d.Add("Dust", kAudio, {d.Constant(1000)});
    } else {
        std::fprintf(stderr, "sc_score: unknown kind %s\n", kind.c_str());
        return 1;
    }
    d.Add("Out", kAudio, {d.Constant(0), signal}, 0);
    Score score;
    score.Bundle(0, {Message("/d_recv", {B(DefFile({d}))})});
    std::vector<Bytes> starts;
    for (int i = 0; i < voices; ++i) starts.push_back(Message("/s_new", {S("voice"), I(1000 + i), I(1), I(0)}));
    score.Bundle(0, starts);
    score.Bundle(seconds, {Message("/c_set", {I(0), F(0)})});
    return score.Write(path) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "match" && argc == 5) return Match(argv[2], argv[3], std::atoi(argv[4]));
    if (mode == "bad" && argc == 4) return Bad(argv[2], std::atoi(argv[3]));
    if (mode == "bench" && argc == 6) return Bench(argv[2], std::atof(argv[3]), std::atoi(argv[4]), argv[5]);
    std::fprintf(stderr,
                 "usage: sc_score match SCORE INPUTS FRAMES | bad SCORE FRAMES | bench SCORE SECONDS VOICES KIND\n");
    return 1;
}
