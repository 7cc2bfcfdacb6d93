// The Pure Data external krakle~: Krakle noise with three signal inlets
// (Gain, Range, Sparse) that also take numbers, and one signal outlet.
//
//   [krakle~ GAIN RANGE SPARSE SEED]   defaults 0.5 0.5 0.4 0
//   [seed N(                            restarts the sequence at once
//
// Seed N from 1 to 16777216 starts the sequence at state N (seed 1 gives the
// ZT module's samples on a fresh thread); seed 0 gives the object a sequence
// of its own. A seed outside that range is clamped (NaN and values below 1
// count as 0); a missing or non-numeric creation argument takes its default,
// and arguments beyond the fourth are ignored, each with a message from the object.
// A number on an inlet holds until a signal is connected to it. Pd runs
// messages and DSP on one thread, so a seed message never races a block.
#include <m_pd.h>

#include <cstdint>
#include <new>

#include "ExportMarker.h"
#include "formats/InstanceSeed.h"
#include "noise/NoiseGenerator.h"

static_assert(sizeof(t_sample) == sizeof(float), "krakle~ needs Pd's 32-bit samples");

namespace {

constexpr int kArguments = 4;
constexpr float kDefaults[kArguments] = {0.5f, 0.5f, 0.4f, 0.0f};  // gain, range, sparse, seed

t_class* krakle_tilde_class = nullptr;

struct KrakleTilde {
    t_object object;
    t_float gain;  // the number on the main signal inlet
    noise::NoiseGenerator* generator;
    uint32_t state;
};

t_int* Perform(t_int* w) {
    auto* x = reinterpret_cast<KrakleTilde*>(w[1]);
    const auto* gain = reinterpret_cast<const float*>(w[2]);
    const auto* range = reinterpret_cast<const float*>(w[3]);
    const auto* sparse = reinterpret_cast<const float*>(w[4]);
    auto* out = reinterpret_cast<float*>(w[5]);
    const auto count = static_cast<int32_t>(w[6]);
    x->generator->Render(gain, range, sparse, out, count, x->state);
    return w + 7;
}

void Dsp(KrakleTilde* x, t_signal** sp) {
    dsp_add(Perform, 6, x, sp[0]->s_vec, sp[1]->s_vec, sp[2]->s_vec, sp[3]->s_vec,
            static_cast<t_int>(sp[0]->s_n));
}

void Seed(KrakleTilde* x, t_floatarg value) {
    x->state = noise::StateForSeed(noise::SeedFromControl(static_cast<float>(value)));
}

// Creation argument INDEX, or its default; x is the object the message names.
float Argument(KrakleTilde* x, int argc, const t_atom* argv, int index) {
    if (index >= argc) return kDefaults[index];
    if (argv[index].a_type != A_FLOAT) {
        pd_error(x, "krakle~: argument %d is not a number; it takes its default %g", index + 1,
                 static_cast<double>(kDefaults[index]));
        return kDefaults[index];
    }
    return static_cast<float>(argv[index].a_w.w_float);
}

void* New(t_symbol*, int argc, t_atom* argv) {
    auto* x = reinterpret_cast<KrakleTilde*>(pd_new(krakle_tilde_class));
    x->generator = new (std::nothrow) noise::NoiseGenerator;
    if (!x->generator) {
        pd_error(x, "krakle~: out of memory");
        pd_free(&x->object.ob_pd);
        return nullptr;
    }
    x->generator->Start();
    if (argc > kArguments)
        pd_error(x, "krakle~: %d extra creation argument%s ignored; it takes gain, range, sparse and seed",
                 argc - kArguments, argc - kArguments == 1 ? "" : "s");
    x->gain = Argument(x, argc, argv, 0);
    signalinlet_new(&x->object, Argument(x, argc, argv, 1));
    signalinlet_new(&x->object, Argument(x, argc, argv, 2));
    outlet_new(&x->object, &s_signal);
    Seed(x, Argument(x, argc, argv, 3));
    return x;
}

void Free(KrakleTilde* x) { delete x->generator; }

}  // namespace

extern "C" KRAKLE_FORMAT_EXPORT void krakle_tilde_setup() {
    krakle_tilde_class = class_new(gensym("krakle~"),
                                   reinterpret_cast<t_newmethod>(reinterpret_cast<void (*)()>(New)),
                                   reinterpret_cast<t_method>(Free), sizeof(KrakleTilde),
                                   CLASS_DEFAULT, A_GIMME, 0);
    CLASS_MAINSIGNALIN(krakle_tilde_class, KrakleTilde, gain);
    class_addmethod(krakle_tilde_class, reinterpret_cast<t_method>(Dsp), gensym("dsp"), A_CANT, 0);
    class_addmethod(krakle_tilde_class, reinterpret_cast<t_method>(Seed), gensym("seed"),
                    A_DEFFLOAT, 0);
    // Draws the process's seed value now, so no later "seed 0" has to.
    noise::UniqueState();
}
