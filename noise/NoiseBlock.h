// The noise routine's loop over one block, in chunks of up to kChunk samples.
// A chunk whose inputs keep the bits of its first sample is rendered from the
// cached layers (and, for a setting held long, from its table of samples by
// draw); a chunk whose inputs change is rendered step by step for all
// its samples at once, so that each loop is short and the processor overlaps
// its iterations (power calls back to back, divisions back to back). The
// random state stays in a register for the block.
//
// Out may be the same buffer as any input: every input of a chunk is read
// before its first output is written.
#ifndef KRAKLE_NOISE_NOISEBLOCK_H
#define KRAKLE_NOISE_NOISEBLOCK_H

#include <cstdint>

#include "BranchlessLookups.h"
#include "HeldSamples.h"
#include "NoiseLayers.h"
#include "RandomSource.h"

namespace noise {

constexpr int32_t kChunk = 64;
// Runs of unchanging inputs go in longer pieces.
constexpr int32_t kHeldChunk = 256;
// A run of unchanging inputs shorter than this inside a chunk goes with the
// changing samples after it.
constexpr int32_t kShortestHeldRun = 16;

// The draws' angles for n samples, times w, two draws per step.
inline void DrawAngles(uint32_t& state, double* angle, int32_t n, double w) noexcept {
    int32_t j = 0;
    for (; j + 1 < n; j += 2) {
        int32_t first, second;
        NextTwoDraws(state, first, second);
        angle[j] = DrawAngle(first) * w;
        angle[j + 1] = DrawAngle(second) * w;
    }
    if (j < n) angle[j] = DrawAngle(NextDraw(state)) * w;
}

// The bits of one sample's three inputs.
struct InputBits {
    uint32_t gain, range, sparse;
};

inline InputBits InputBitsAt(const float* gain, const float* range, const float* sparse, int32_t j) noexcept {
    return {BitsOf(gain[j]), BitsOf(range[j]), BitsOf(sparse[j])};
}

// How many of the n >= 1 samples from the start have the first one's input
// bits. The first group of 16 is compared on its own, so that a changing
// chunk costs little, then the rest of the whole groups; each comparison has
// no early exit, so that it vectorises. Then one by one.
inline int32_t HeldLength(const float* gain, const float* range, const float* sparse, int32_t n) noexcept {
    const InputBits first = InputBitsAt(gain, range, sparse, 0);
    const auto changed = [&](int32_t j) {
        return (BitsOf(gain[j]) ^ first.gain) | (BitsOf(range[j]) ^ first.range) | (BitsOf(sparse[j]) ^ first.sparse);
    };
    const auto any_changed = [&](int32_t from, int32_t to) {
        uint32_t any = 0;
        for (int32_t j = from; j < to; ++j) any |= changed(j);
        return any != 0;
    };
    const int32_t grouped = n & ~15;
    int32_t j = 1;
    if (grouped > 0 && !any_changed(0, 16)) j = any_changed(16, grouped) ? 16 : grouped;
    while (j < n && changed(j) == 0) ++j;
    return j;
}

// TanIndexOfAngle of n angles (already scaled by w) that all suit it: by
// groups, then one by one.
inline void TanIndicesOfAngles(const double* angle, int32_t* index, int32_t n) noexcept {
    const int32_t grouped = n - n % kLookupGroup;
    for (int32_t j = 0; j < grouped; j += kLookupGroup) TanIndexGroup(angle + j, index + j);
    for (int32_t j = grouped; j < n; ++j) index[j] = TanIndexOfAngle(angle[j]);
}

// step(j) for j from 0 to n - 1: whole groups of kLookupGroup in loops of a
// fixed count, which compilers vectorise, then the rest one by one.
template <class Step>
inline void ForEachSample(int32_t n, Step step) noexcept {
    const int32_t grouped = n - n % kLookupGroup;
    for (int32_t g = 0; g < grouped; g += kLookupGroup)
        for (int32_t j = g; j < g + kLookupGroup; ++j) step(j);
    for (int32_t j = grouped; j < n; ++j) step(j);
}

// n <= kHeldChunk samples with the layers' inputs.
inline void RenderHeld(const NoiseLayers& layers, HeldSamples& held, float* out, int32_t n,
                       uint32_t& state) noexcept {
    switch (layers.kind()) {
    case RunKind::kSilent:
        for (int32_t j = 0; j < n; ++j) {
            NextDraw(state);
            out[j] = 0.0f;
        }
        return;
    case RunKind::kFlat: {
        const float sample = static_cast<float>(layers.h() * 0.0);
        for (int32_t j = 0; j < n; ++j) {
            NextDraw(state);
            out[j] = sample;
        }
        return;
    }
    case RunKind::kAngle: {
        const double w = layers.w(), h = layers.h();
        if (held.Holds(h, w)) {
            for (int32_t j = 0; j < n; ++j) out[j] = held.Sample(NextDraw(state));
            return;
        }
        double angle[kHeldChunk];
        DrawAngles(state, angle, n, w);
        int32_t index[kHeldChunk];
        TanIndicesOfAngles(angle, index, n);
        for (int32_t j = 0; j < n; ++j) out[j] = SampleOfAngle(h, index[j], angle[j]);
        held.Held(h, w, n);
        return;
    }
    }
}

// The samples from per-sample h and angle (times w), with silence where the
// core tangent is 0 (core_of(j)). angles: every w suits the angle forms.
template <class CoreOf>
inline void RenderTangents(const double* h, bool angles, const double* angle, int32_t* index, CoreOf core_of,
                           float* out, int32_t n) noexcept {
    if (angles) {
        TanIndicesOfAngles(angle, index, n);
        for (int32_t j = 0; j < n; ++j) {
            const float sample = SampleOfAngle(h[j], index[j], angle[j]);
            out[j] = core_of(j) == 0.0 ? 0.0f : sample;
        }
    } else {
        for (int32_t j = 0; j < n; ++j) {
            const float sample = static_cast<float>(h[j] * BranchlessTan(angle[j]));
            out[j] = core_of(j) == 0.0 ? 0.0f : sample;
        }
    }
}

// w from the arctangent entries a (in w) and f, the angles times w, and
// whether every w suits the angle forms (IsAngleScale, without jumps).
template <class FOf>
inline bool AngleScales(double* w, double* angle, FOf f_of, int32_t n) noexcept {
    int32_t angles = 1;
    ForEachSample(n, [&](int32_t j) {
        const double f = f_of(j);
        w[j] = (w[j] / (kHalfPi * f)) * f;
        angle[j] *= w[j];
        const double magnitude = Magnitude(w[j]);
        angles &= (magnitude < 1.25) & (magnitude > 1e-300);
    });
    return angles != 0;
}

// n <= kChunk samples whose inputs change: each step for all of them in turn,
// in loops of one operation each. Every input is read before any output is
// written. Leaves the layers at the last sample's inputs, with the values
// computed for it here.
inline void RenderChanging(NoiseLayers& layers, const float* gain, const float* range, const float* sparse,
                           float* out, int32_t n, uint32_t& state) noexcept {
    double h[kChunk], t[kChunk], w[kChunk], angle[kChunk];
    int32_t index[kChunk];
    const int32_t grouped = n - n % kLookupGroup;
    const InputBits last = InputBitsAt(gain, range, sparse, n - 1);
    // The draws first: their chain of steps overlaps the chains of divisions.
    DrawAngles(state, angle, n, 1.0);  // exact: times w below
    layers.UpdateSparse(sparse[0]);
    const uint32_t sparse_bits = layers.sparse_bits();
    uint32_t sparse_changed = 0;
    ForEachSample(n, [&](int32_t j) { sparse_changed |= BitsOf(sparse[j]) ^ sparse_bits; });

    if (sparse_changed == 0) {
        // Sparse as the layer has it (an envelope on Gain or Range).
        const double f = layers.f(), core = layers.core();
        ForEachSample(n, [&](int32_t j) { h[j] = static_cast<double>(gain[j]) / core; });
        ForEachSample(n, [&](int32_t j) { t[j] = static_cast<double>(range[j]) / h[j]; });
        for (int32_t j = 0; j < grouped; j += kLookupGroup) AtanIndexGroup(t + j, index + j);
        for (int32_t j = 0; j < grouped; ++j) w[j] = AtanTable[index[j]];
        for (int32_t j = grouped; j < n; ++j) w[j] = BranchlessAtan(t[j]);
        const bool angles = AngleScales(w, angle, [f](int32_t) { return f; }, n);
        layers.Set(last.gain, last.range, last.sparse, f, core, h[n - 1], w[n - 1]);
        RenderTangents(h, angles, angle, index, [core](int32_t) { return core; }, out, n);
        return;
    }

    // The power function back to back, each for a Sparse other than the
    // sample's before (the first sample's is the layer's); then the core
    // tangents by groups.
    double f[kChunk], core[kChunk];
    uint32_t bits = sparse_bits;
    double fraction = layers.f();
    for (int32_t j = 0; j < n; ++j) {
        const uint32_t sample_bits = BitsOf(sparse[j]);
        if (sample_bits != bits) {
            bits = sample_bits;
            fraction = NoiseLayers::SparseFraction(sparse[j]);
        }
        f[j] = fraction;
    }
    ForEachSample(n, [&](int32_t j) { t[j] = kHalfPi * f[j]; });
    for (int32_t j = 0; j < grouped; j += kLookupGroup) TanGroup(t + j, core + j);
    for (int32_t j = grouped; j < n; ++j) core[j] = BranchlessTan(t[j]);

    ForEachSample(n, [&](int32_t j) { h[j] = static_cast<double>(gain[j]) / core[j]; });
    ForEachSample(n, [&](int32_t j) { t[j] = static_cast<double>(range[j]) / h[j]; });
    for (int32_t j = 0; j < grouped; j += kLookupGroup) AtanIndexGroup(t + j, index + j);
    for (int32_t j = 0; j < grouped; ++j) w[j] = AtanTable[index[j]];
    for (int32_t j = grouped; j < n; ++j) w[j] = BranchlessAtan(t[j]);
    const bool angles = AngleScales(w, angle, [&f](int32_t j) { return f[j]; }, n);
    layers.Set(last.gain, last.range, last.sparse, f[n - 1], core[n - 1], h[n - 1], w[n - 1]);
    RenderTangents(h, angles, angle, index, [&core](int32_t j) { return core[j]; }, out, n);
}

// count >= 1 samples from the random state state; returns the state after
// them. A run of at least kShortestHeldRun samples with one sample's input
// bits (or the rest of the block) is rendered from the layers, brought to
// those bits; otherwise the next chunk goes step by step.
inline uint32_t RenderNoiseBlock(NoiseLayers& layers, HeldSamples& held_samples, const float* gain,
                                 const float* range, const float* sparse, float* out, int32_t count,
                                 uint32_t state) noexcept {
    int32_t i = 0;
    while (i < count) {
        const int32_t left = count - i;
        const int32_t held = HeldLength(gain + i, range + i, sparse + i, left < kHeldChunk ? left : kHeldChunk);
        const int32_t n = left < kChunk ? left : kChunk;
        if (held >= n || held >= kShortestHeldRun) {
            layers.Update(gain[i], range[i], sparse[i]);
            RenderHeld(layers, held_samples, out + i, held, state);
            i += held;
        } else {
            RenderChanging(layers, gain + i, range + i, sparse + i, out + i, n, state);
            i += n;
        }
    }
    return state;
}

}  // namespace noise

#endif
