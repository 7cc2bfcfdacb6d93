// The Csound plug-in opcode krakle: Krakle noise at audio rate.
//
//   aout krakle xgain, xrange, xsparse [, iseed]
//
// Each of Gain, Range and Sparse may be a-rate (read sample by sample),
// k-rate (read once a k-cycle) or i-rate. iseed N from 1 to 16777216 plays
// the sequence from state N (iseed 1 gives the ZT module's samples on a fresh
// thread); 0, the default, gives the note a sequence of its own. A seed that is
// not a whole number in that range is clamped (NaN and values below 1 count
// as 0) with a warning; a reinit takes a new seed.
//
// Csound's samples are doubles and the noise routine's floats. With no a-rate
// input the k-cycle goes whole through the routine's entry for held inputs,
// which takes the three values themselves. Otherwise an a-rate input is
// narrowed a chunk at a time and a k- or i-rate one copied into the opcode's
// own array only when its value changes. The noise routine writes its floats
// into the upper half of their own stretch of the output, which is then
// widened in place (WidenInPlace.h): no buffer between them.
#include <csdl.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "ExportMarker.h"
#include "WidenInPlace.h"
#include "formats/InstanceSeed.h"
#include "formats/SubnormalsKept.h"
#include "noise/NoiseGenerator.h"
#include "noise/math/NoiseBits.h"

namespace {

// The samples per call of the noise routine: its own chunk, so a held input's
// array is as long as one read of it.
constexpr int kChunk = 64;

// Csound places it among an instrument's other opcodes, aligned for doubles
// and pointers only: nothing here asks for more.
struct Krakle {
    OPDS h;
    MYFLT* out;
    MYFLT* inputs[3];  // gain, range, sparse
    MYFLT* seed;
    // The opcode's own, from init on.
    noise::NoiseGenerator* generator;  // in generator_space
    uint32_t state;
    bool audio_rate[3];
    bool any_audio_rate;
    alignas(noise::NoiseGenerator) unsigned char generator_space[sizeof(noise::NoiseGenerator)];
    float held[3][kChunk];  // a k- or i-rate input's value, kChunk times
    uint32_t held_bits[3];
    bool held_filled[3];
};

static_assert(std::is_trivially_destructible<noise::NoiseGenerator>::value,
              "Csound frees an opcode's memory without running destructors");
static_assert(alignof(Krakle) <= alignof(double), "Csound aligns an opcode's memory for doubles only");
static_assert(std::is_same<MYFLT, double>::value, "Csound's samples are doubles (the library of libcsound64)");

bool IsAudioRate(CSOUND* csound, MYFLT* argument) {
    const CS_TYPE* type = csound->GetTypeForArg(argument);
    return type && type->varTypeName && std::strcmp(type->varTypeName, "a") == 0;
}

int Init(CSOUND* csound, Krakle* p) {
    p->generator = new (p->generator_space) noise::NoiseGenerator;
    p->generator->Start();
    for (int i = 0; i < 3; ++i) {
        p->audio_rate[i] = IsAudioRate(csound, p->inputs[i]);
        p->held_filled[i] = false;
    }
    p->any_audio_rate = p->audio_rate[0] || p->audio_rate[1] || p->audio_rate[2];
    const double value = *p->seed;
    const uint32_t seed = noise::SeedFromControl(static_cast<float>(value));
    if (static_cast<double>(seed) != value)  // NaN, negative, fractional or beyond the last seed
        csound->Warning(csound, "krakle: iseed %g is not a whole number from 0 to 16777216; taken as %u", value,
                        static_cast<unsigned>(seed));
    p->state = noise::StateForSeed(seed);
    return OK;
}

void Narrow(const MYFLT* from, float* to, int count) noexcept {
    for (int i = 0; i < count; ++i) to[i] = static_cast<float>(from[i]);
}

const float* Held(Krakle* p, int input) noexcept {
    const float value = static_cast<float>(*p->inputs[input]);
    const uint32_t bits = noise::BitsOf(value);
    if (!p->held_filled[input] || bits != p->held_bits[input]) {
        for (float& sample : p->held[input]) sample = value;
        p->held_bits[input] = bits;
        p->held_filled[input] = true;
    }
    return p->held[input];
}

int Perform(CSOUND*, Krakle* p) {
    const uint32_t offset = p->h.insdshead->ksmps_offset;
    const uint32_t early = p->h.insdshead->ksmps_no_end;
    uint32_t end = CS_KSMPS;
    MYFLT* out = p->out;
    if (offset) std::memset(out, 0, offset * sizeof(MYFLT));
    if (early) {
        end -= early;
        std::memset(out + end, 0, early * sizeof(MYFLT));
    }
    // Should the host flush subnormals: kept through the widening too, which
    // would otherwise read a subnormal float as 0.
    const krakle_formats::SubnormalsKept subnormals;
    if (!p->any_audio_rate) {
        const int count = end > offset ? static_cast<int>(end - offset) : 0;
        float* floats = krakle_csound::FloatsToWiden(out + offset, count);
        p->generator->RenderHeld(static_cast<float>(*p->inputs[0]), static_cast<float>(*p->inputs[1]),
                                 static_cast<float>(*p->inputs[2]), floats, count, p->state);
        krakle_csound::WidenInPlace(out + offset, count);
        return OK;
    }
    // The stack's own alignment: a frame realigned on every call cost more than
    // the a-rate inputs' aligned loads gained.
    float narrowed[3][kChunk];
    for (uint32_t done = offset; done < end;) {
        const int chunk = static_cast<int>(end - done < kChunk ? end - done : kChunk);
        const float* inputs[3];
        for (int i = 0; i < 3; ++i) {
            if (p->audio_rate[i]) {
                Narrow(p->inputs[i] + done, narrowed[i], chunk);
                inputs[i] = narrowed[i];
            } else {
                inputs[i] = Held(p, i);
            }
        }
        // The inputs are read (narrowed or held) before the output is written: an
        // a-rate input may be the output's own variable.
        float* floats = krakle_csound::FloatsToWiden(out + done, chunk);
        p->generator->Render(inputs[0], inputs[1], inputs[2], floats, chunk, p->state);
        krakle_csound::WidenInPlace(out + done, chunk);
        done += static_cast<uint32_t>(chunk);
    }
    return OK;
}

OENTRY opcodes[] = {
    {const_cast<char*>("krakle"), sizeof(Krakle), 0, 3, const_cast<char*>("a"), const_cast<char*>("xxxo"),
     reinterpret_cast<SUBR>(Init), reinterpret_cast<SUBR>(Perform), nullptr, nullptr},
};

}  // namespace

extern "C" {

// Csound's entries for an opcode library: its opcodes, and the API it was built for.
KRAKLE_FORMAT_EXPORT int64_t csound_opcode_init(CSOUND*, OENTRY** entries) {
    // Builds the shared tables and draws the process's seed value at load, before any note.
    noise::NoiseGenerator().Start();
    noise::UniqueState();
    *entries = opcodes;
    return static_cast<int64_t>(sizeof(opcodes));
}

KRAKLE_FORMAT_EXPORT int csoundModuleInfo() {
    return (CS_APIVERSION << 16) + (CS_APISUBVER << 8) + static_cast<int>(sizeof(MYFLT));
}

}
