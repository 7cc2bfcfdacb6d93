// The noise routine one sample after the other, each step of the arithmetic
// one statement, with FastTan and FastAtan: the reference that every fast
// path is tested against, and the path taken where none applies (Out
// overlapping an input at a shift, where each sample must see the outputs
// written before it).
#ifndef KRAKLE_NOISE_PLAINNOISE_H
#define KRAKLE_NOISE_PLAINNOISE_H

#include <cstdint>

namespace noise {

// One Out sample from one sample of each input and the draw k (0 to 32767).
//   Domain: any floats (NaN, infinities, -0 included), k from 0 to 32767.
//   Result: the sample of the independent model (model/ReferenceNoise.h)
//     to the bit; +0 where the core tangent is 0 (Sparse within about
//     1.44e-4 of 0), where the steps alone would give NaN.
//   Proof: tests/NoiseTest.cpp, NoiseSamples.MatchTheModelToTheBitOverSweeps
//     and the edge cases beside it; tests/fastpath/FastPathTest.cpp with the
//     plain path forced.
float PlainSample(float gain, float range, float sparse, int32_t k) noexcept;

// out[0..count) from the inputs, sample by sample: every input of a sample is
// read before its output is written, so out may overlap any input in any
// way. Draws one number from state per sample.
//   Proof: tests/fastpath/FastPathTest.cpp,
//     FastPath.OutOverlappingAnInputAtAShiftGivesTheSampleBySampleOrder.
void RenderPlain(const float* gain, const float* range, const float* sparse, float* out, int32_t count,
                 uint32_t& state) noexcept;

}  // namespace noise

#endif
