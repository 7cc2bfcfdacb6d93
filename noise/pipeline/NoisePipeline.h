// The noise routine as one staged pipeline over chunks of up to kChunkLanes
// samples: draws -> f and the core tangent -> h -> the arctangent -> w ->
// the angle -> the second tangent -> the sample. The driver reads a chunk's
// inputs (all of them before any output is written), tells which of them
// keep their bits over the chunk, takes f from the power function only where
// Sparse changes, brings the memo up to date for the stages whose inputs are
// held, and hands the rest to the kernels of the active instruction set.
//
// RenderBlock below is where a block's path is chosen. Every path, in the
// order the code decides it (noise/README.md holds the same table; files
// under noise/):
//
// | Condition | Routine | File |
// |---|---|---|
// | count of 0 or less: nothing read, drawn or written | `RenderBlock` | `pipeline/NoisePipeline.h` |
// | a block of 1 or 2 samples (`kShortBlock`) of the memo's setting, out not lagging an input: the memo's test, then one pair of lanes inline, no kernel | `ShortBlockHeld` `HeldSamplePair` `TanIndexLanes` | `pipeline/NoisePipeline.h` `kernels/LaneLookups.h` |
// | the plain path forced (no kernels), or out starts inside an input after its first sample | `RenderOffChunks` `RenderPlain` | `pipeline/NoisePipeline.cpp` `PlainNoise.cpp` |
// | a block of 1 or 2 samples (`kShortBlock`) of other settings: run by run of held inputs (the memo brought to each run's setting), each run one pair of lanes, no kernel | `RenderShortBlock` `MemoToSetting` `HeldSamplePair` | `pipeline/NoisePipeline.cpp` `pipeline/NoisePipeline.h` |
// | a block of more than 64 samples (`kChunkLanes`): each chunk of it as below | `RenderChunks` | `pipeline/NoisePipeline.cpp` |
// | a chunk whose three inputs keep their bits: the driver (a setting other than the memo's: its values first) | `RenderHeldChunk` `RenderNewHeldSetting` | `pipeline/NoisePipeline.h` `pipeline/NoisePipeline.cpp` |
// | ... its kernel (every set: the same stages over its lane type), up to 16 samples (`kWholeFormLanes`) | `RenderHeldShortLanes` | `kernels/NoiseStages.h` |
// | ... its kernel, 17 to 64 samples | `RenderHeldLanes` | `kernels/NoiseStages.h` |
// | a chunk in which some input changes: the driver | `RenderChangingChunk` | `pipeline/NoisePipeline.cpp` |
// | ... its kernel: Sparse and Gain held / Sparse held / Sparse changing (held stages broadcast) | `RenderStageLanes<V, true, true>` `RenderStageLanes<V, true, false>` `RenderStageLanes<V, false, false>` | `kernels/NoiseStages.h` |
// | the kernels' lookups, up to 16 lanes: the second tangent by two regions (all three if a lane reaches the third) / the others by the whole form | `SecondTanIndices` `WholeTanIndices` `TanIndexLanes` `AtanIndexLanes` | `kernels/LaneLookups.h` |
// | the kernels' lookups, more lanes: one region's constants (the second tangent's first region / the first lane's), the lanes outside it by the whole form | `FirstTanRegionIndices` `RegionIndices` `IndicesOutside` | `kernels/LaneLookups.h` |
// | the lane types: each instruction set's operations (baseline: two doubles, AVX2: four, AVX-512: eight), and a pair of one as twice the lanes (the baseline's on x86-64 and WebAssembly SIMD) | `Double2` `Double4` `Double8` `LanePair` `Gather` `Truncate` `SelectInts` | `math/Double2.h` `math/LanePair.h` `kernels/LaneOps.h` |
// | which kernels: the widest set of the one list that cpuid allows and the choice may take (AVX2, AVX-512 only when forced, until checked on a processor with it), else the baseline | `AllKernelSets` `BaselineKernels` `Avx2Kernels` `Avx512Kernels` | `RenderPath.cpp` `kernels/NoiseKernelsBaseline.cpp` `kernels/NoiseKernelsAvx2.cpp` `kernels/NoiseKernelsAvx512.cpp` |
//
// The kernel-level choices (the held stages as template arguments, the
// short held kernel, the lookups' regions) stay inside the kernels, where
// the compiler sees them as constants or cheap tests on values the kernel
// already holds; they are named here so that the table is complete.
#ifndef KRAKLE_NOISE_NOISEPIPELINE_H
#define KRAKLE_NOISE_NOISEPIPELINE_H

#include <cstdint>

#include "noise/PlainNoise.h"
#include "noise/kernels/LaneLookups.h"
#include "noise/kernels/NoiseKernels.h"
#include "noise/kernels/NoiseStages.h"
#include "noise/pipeline/StageMemo.h"
#include "noise/platform/IsaPlatform.h"

namespace noise {

// Each returns the state after count draws from state, count from 1 to
// kChunkLanes. A held chunk of a setting other than the memo's current one:
// the memo brought to it, then the kernel. Out of line, so that a chunk of
// the memo's setting (a constant input) goes to its kernel without this
// one's frame and registers.
uint32_t KRAKLE_REGISTER_ARGS RenderNewHeldSetting(const NoiseKernels& kernels, StageMemo& memo, float gain,
                                                   float range, float sparse, float* out, int32_t count,
                                                   uint32_t state) noexcept;
// A chunk in which some input changes; held_inputs is the kernels' answer
// for it (kGainHeld | kRangeHeld | kSparseHeld, not all three).
uint32_t KRAKLE_REGISTER_ARGS RenderChangingChunk(const NoiseKernels& kernels, StageMemo& memo, int32_t held_inputs,
                                                  const float* gain, const float* range, const float* sparse,
                                                  float* out, int32_t count, uint32_t state) noexcept;
// A host's shortest blocks: count from 1 to kShortBlock samples, run by
// run of held inputs, each run one pair of lanes (no kernel's); returns the
// state after count draws. Up to 2 samples this costs less than the
// kernels' 16 lanes; from 4 on, with the inputs held or changing, the
// kernels cost less (docs/performance.md, "The kernel sets from one list,
// before and after").
constexpr int32_t kShortBlock = 2;
uint32_t KRAKLE_REGISTER_ARGS RenderShortBlock(StageMemo& memo, const float* gain, const float* range,
                                               const float* sparse, float* out, int32_t count,
                                               uint32_t state) noexcept;
// count > kChunkLanes samples, chunk by chunk through RenderChunk; returns
// the state after count draws.
uint32_t KRAKLE_REGISTER_ARGS RenderChunks(const NoiseKernels& kernels, StageMemo& memo, const float* gain,
                                           const float* range, const float* sparse, float* out, int32_t count,
                                           uint32_t state) noexcept;

// Whether out starts inside the input after its first byte: then some
// sample's input is the output of a sample before it, which the pipeline
// (it reads a chunk's inputs before writing its samples) would not see.
// out at or before the input's start overwrites only inputs already read,
// in either order: the same array, or out a shift before the input, takes
// the pipeline. With d = out - input (mod the address space): 0 < d < bytes.
inline bool OutLagsInput(const float* input, const float* out, int32_t count) noexcept {
    const uintptr_t d = reinterpret_cast<uintptr_t>(out) - reinterpret_cast<uintptr_t>(input);
    const uintptr_t bytes = static_cast<uintptr_t>(count) * sizeof(float);
    return d - 1 < bytes - 1;
}

// A chunk of count samples over which every input keeps its bits: one
// setting, each of its stages found in the memo (or computed once there),
// then only the draws' stages per sample. Returns the state after count
// draws.
//   Domain: count 1 to kChunkLanes; any bits of the three values; the memo
//     as any block before left it.
//   Result: RenderPlain's samples; the memo holds the setting with the
//     plain steps' values. w is reused from the memo only where it came from
//     the same arctangent index under the same Sparse bits: w is
//     AngleScale(AtanTable[index], f), a function of those two alone.
//   Proof: FastPath.NewSettingsInTheArctangentCellOfTheLastOne,
//     FastPath.SettingsSteppingUnderAHeldSparse and
//     FastPath.SettingsSteppingBetweenEachOther against the model;
//     StageMemo.KeepsTheArctangentIndexOfWOnlyUnderItsSparse.
// Inline: a chunk of the memo's setting reaches its kernel from the
// instance's entry with the memo's test alone.
KRAKLE_ALWAYS_INLINE uint32_t RenderHeldChunk(const NoiseKernels& kernels, StageMemo& memo, float gain, float range,
                                              float sparse, float* out, int32_t count, uint32_t state) noexcept {
    if (memo.HoldsAll(BitsOf(sparse), BitsOf(gain), BitsOf(range)))
        return kernels.render_held(memo.core(), memo.h(), memo.w(), state, out, count);
    return RenderNewHeldSetting(kernels, memo, gain, range, sparse, out, count, state);
}

// One chunk of count samples (1 to kChunkLanes): held or changing.
KRAKLE_ALWAYS_INLINE uint32_t RenderChunk(const NoiseKernels& kernels, StageMemo& memo, const float* gain,
                                          const float* range, const float* sparse, float* out, int32_t count,
                                          uint32_t state) noexcept {
    const int32_t held_inputs = kernels.held_inputs(gain, range, sparse, count);
    if (held_inputs == kAllHeld) return RenderHeldChunk(kernels, memo, gain[0], range[0], sparse[0], out, count, state);
    return RenderChangingChunk(kernels, memo, held_inputs, gain, range, sparse, out, count, state);
}

// A block on a path other than the kernels' chunks (the plain routine, or
// a block of up to kShortBlock samples whose inputs are not all the memo's
// setting: RenderShortBlock); returns the state after count draws (count
// >= 1). Out of line: the short held blocks do not carry its frame.
uint32_t KRAKLE_REGISTER_ARGS RenderOffChunks(const NoiseKernels* kernels, StageMemo& memo, const float* gain,
                                              const float* range, const float* sparse, float* out, int32_t count,
                                              uint32_t state) noexcept;

inline namespace KRAKLE_ISA {

// count samples, 1 or 2 (kShortBlock), of one held setting from its stage
// values as one pair of lanes, their draws by the jumps from state; the
// second lane of a single sample is computed and never stored. Returns the
// state count draws on. The operations of the kernels' held lanes
// (RenderHeldShortLanes) over Double2.
static KRAKLE_ALWAYS_INLINE uint32_t HeldSamplePair(double core, double h, double w, uint32_t state, float* out,
                                                    int32_t count) noexcept {
    const Double2 x = DrawAngleLanes<Double2>(DrawLanes<Double2>(state, 0)) * Splat2(w);
    alignas(16) int32_t index[2];
    StoreInts(index, TanIndexLanes(x));
    const Double2 sample = SampleLanes(Splat2(core), Splat2(h), TanOfIndexLanes(index, x));
    if (count == 2) {
        StoreFloats(out, sample);
    } else {
        out[0] = static_cast<float>(Lane0(sample));
    }
    return StateAfter(state, count);
}

}  // namespace KRAKLE_ISA

// Whether both samples of a block of 1 or 2 (the first twice for 1) hold
// the memo's whole setting: its test and the second sample's bits against
// the first's, without a loop.
KRAKLE_ALWAYS_INLINE bool ShortBlockHeld(const StageMemo& memo, const float* gain, const float* range,
                                         const float* sparse, int32_t count) noexcept {
    const int32_t last = count - 1;
    const uint32_t g = BitsOf(gain[0]), r = BitsOf(range[0]), s = BitsOf(sparse[0]);
    const uint32_t changed = (BitsOf(gain[last]) ^ g) | (BitsOf(range[last]) ^ r) | (BitsOf(sparse[last]) ^ s);
    return changed == 0 && memo.HoldsAll(s, g, r);
}

// Whether a block of count (>= 1) samples takes RenderBlock's first path:
// at most kShortBlock samples, the kernels on, every sample of the memo's
// setting, and out not lagging an input (a single sample reads its inputs
// before it writes: no lag to test).
KRAKLE_ALWAYS_INLINE bool IsShortHeldBlock(const NoiseKernels* kernels, const StageMemo& memo, const float* gain,
                                           const float* range, const float* sparse, const float* out,
                                           int32_t count) noexcept {
    return count <= kShortBlock && kernels && ShortBlockHeld(memo, gain, range, sparse, count) &&
           (count == 1 ||
            !(OutLagsInput(gain, out, 2) || OutLagsInput(range, out, 2) || OutLagsInput(sparse, out, 2)));
}

// A block of count samples with these kernels (null: the plain routine),
// drawn from state, which it advances by count draws: RenderPlain's block,
// chunk by chunk. A block of up to kShortBlock samples that all hold the
// memo's setting (a host's shortest blocks of held controls) takes only the
// memo's test, the lag test and its samples, inline.
//   Domain: any count (0 or less: nothing read, drawn or written); inputs
//     of any bits (NaN payloads, -0, infinities, subnormals); out its own
//     array, the same as an input, or overlapping one at any shift; the memo
//     in any state a block before left it, or forgotten.
//   Result: the samples and state RenderPlain gives, bit for bit.
//   Proof: tests/fastpath/FastPathTest.cpp, every kernel set forced in turn
//     against the model: FastPath.ConstantInputsOfEveryKind,
//     FastPath.InputsChangingAtRandomPositions,
//     FastPath.EveryInputChangingOnEverySample,
//     FastPath.TellsInputsApartByTheirBits,
//     FastPath.OutOverlappingAnInputAtAShiftGivesTheSampleBySampleOrder,
//     FastPath.ShortBlocksOfEveryLength,
//     FastPath.HeldBlockOfTwoWithOutOneSampleAfterAnInput and the others
//     there, in blocks of 1 to 4096.
// Inline, always: a host's short block reaches its samples from the
// instance's entry without the frame of a call in between.
KRAKLE_ALWAYS_INLINE void RenderBlock(const NoiseKernels* kernels, StageMemo& memo, const float* gain,
                                      const float* range, const float* sparse, float* out, int32_t count,
                                      uint32_t& state) noexcept {
    if (count <= 0) return;
    if (IsShortHeldBlock(kernels, memo, gain, range, sparse, out, count)) {
        state = HeldSamplePair(memo.core(), memo.h(), memo.w(), state, out, count);
        return;
    }
    // One branch for the three tests (as ints: a bitwise or of bools is
    // taken for a slip of ||): every other block takes it.
    const int lags_gain = OutLagsInput(gain, out, count), lags_range = OutLagsInput(range, out, count),
              lags_sparse = OutLagsInput(sparse, out, count);
    const bool lags = (lags_gain | lags_range | lags_sparse) != 0;
    if (!kernels || lags || count <= kShortBlock) {
        state = RenderOffChunks(kernels, memo, gain, range, sparse, out, count, state);
    } else {
        state = count <= kChunkLanes ? RenderChunk(*kernels, memo, gain, range, sparse, out, count, state)
                                     : RenderChunks(*kernels, memo, gain, range, sparse, out, count, state);
    }
}

}  // namespace noise

#endif
