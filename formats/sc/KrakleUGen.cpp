// The SuperCollider server plug-in: the UGen Krakle, Krakle noise from
// Gain, Range and Sparse (audio, control or scalar rate each) and a seed.
//
//   Krakle.ar(gain, range, sparse, seed)     inputs 0..3, one audio output
//
// Seed N from 1 to 16777216 starts the sequence at state N (seed 1 gives the
// ZT module's samples on a fresh thread); seed 0 gives the unit a sequence of
// its own. The seed input is read at the start of every block, so a change
// acts from the next block on; a seed outside that range is clamped (NaN and
// values below 1 count as 0) and posted once per value. A unit made with
// fewer than four inputs posts why and plays silence.
#include <SC_PlugIn.hpp>

#include "KrakleVoice.h"

static InterfaceTable* ft;

namespace {

enum Input { GAIN, RANGE, SPARSE, SEED, INPUT_COUNT };

class Krakle : public SCUnit {
public:
    Krakle() {
        if (numInputs() < INPUT_COUNT) {
            Print("Krakle: needs 4 inputs (gain, range, sparse, seed) but has %d; it plays silence\n", numInputs());
            mCalcFunc = ft->fClearUnitOutputs;
            ClearUnitOutputs(this, 1);
            return;
        }
        for (int i = 0; i < 3; ++i) m_audio[i] = isAudioRateIn(i);
        m_voice.Start();
        CheckSeed(in0(SEED));
        mCalcFunc = make_calc_function<Krakle, &Krakle::Next>();
        // The initial sample leaves the state alone: the first block starts the sequence.
        const float* inputs[3] = {in(GAIN), in(RANGE), in(SPARSE)};
        m_voice.Render(inputs, m_audio, out(0), 1, false);
    }

private:
    void CheckSeed(float seed) {
        uint32_t taken;
        if (!m_voice.TakeSeed(seed, &taken))
            Print("Krakle: seed %g is not a whole number from 0 to 16777216; taken as %u\n",
                  static_cast<double>(seed), static_cast<unsigned>(taken));
    }

    void Next(int count) {
        const float seed = in0(SEED);
        if (m_voice.SeedChanged(seed)) CheckSeed(seed);
        const float* inputs[3] = {in(GAIN), in(RANGE), in(SPARSE)};
        m_voice.Render(inputs, m_audio, out(0), count);
    }

    krakle_sc::KrakleVoice m_voice;
    bool m_audio[3];
};

}  // namespace

PluginLoad(Krakle) {
    ft = inTable;
    krakle_sc::KrakleVoice::Prepare();
    registerUnit<Krakle>(ft, "Krakle");
}
