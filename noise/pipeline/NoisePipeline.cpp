#include "noise/pipeline/NoisePipeline.h"

#include "noise/platform/IsaPlatform.h"
#include "noise/kernels/LaneLookups.h"
#include "noise/kernels/LookupForms.h"
#include "noise/NoiseConstants.h"
#include "noise/kernels/NoiseStages.h"
#include "noise/math/SparseCurve.h"

namespace noise {
namespace {

// A chunk's inputs, padded to whole groups with its last sample.
struct ChunkInputs {
    float gain[kChunkLanes], range[kChunkLanes];
    double f[kChunkLanes];
    double s[kChunkLanes];  // Sparse times 10 where it changes, for the power function
    int32_t run[kChunkLanes];
};

// The lanes of an input for a kernel: the input itself for a whole chunk,
// else a copy padded with the last sample. A kernel reads every input before
// it writes a sample, so out may be the input itself.
const float* InputLanes(const float* in, float* lanes, int32_t count, int32_t padded) noexcept {
    if (count == padded) return in;
    for (int32_t j = 0; j < count; ++j) lanes[j] = in[j];
    for (int32_t j = count; j < padded; ++j) lanes[j] = in[count - 1];
    return lanes;
}

double SparseTimesScale(float sparse) noexcept { return static_cast<double>(sparse) * kSparseScale; }

// f for every lane of a chunk whose Sparse changes, its count samples
// padded to lanes with the last one's f. A Sparse that changes on most
// samples (an LFO, an envelope) takes the power function on every lane, all
// lanes back to back; one that changes now and then, once per run of equal
// bits, the first run's f from the memo if it holds its bits.
void SparseStage(const NoiseKernels& kernels, const StageMemo& memo, const float* sparse, ChunkInputs& in,
                 int32_t count, int32_t padded) noexcept {
    int32_t changes = 0;
    for (int32_t j = 1; j < count; ++j) changes += BitsOf(sparse[j]) != BitsOf(sparse[j - 1]) ? 1 : 0;
    if (changes >= count / 4) {
        for (int32_t j = 0; j < count; ++j) in.s[j] = SparseTimesScale(sparse[j]);
        kernels.sparse_curve_array(in.s, in.f, count);
        for (int32_t j = count; j < padded; ++j) in.f[j] = in.f[count - 1];
        return;
    }
    double run_f[kChunkLanes];
    uint32_t bits = BitsOf(sparse[0]);
    int32_t first = 0;
    if (memo.HoldsSparse(bits)) {
        run_f[0] = memo.f();
        first = 1;
    } else {
        in.s[0] = SparseTimesScale(sparse[0]);
    }
    int32_t runs = 1;
    in.run[0] = 0;
    for (int32_t j = 1; j < count; ++j) {
        const uint32_t lane_bits = BitsOf(sparse[j]);
        if (lane_bits != bits) {
            bits = lane_bits;
            in.s[runs++] = SparseTimesScale(sparse[j]);
        }
        in.run[j] = runs - 1;
    }
    if (runs > first) kernels.sparse_curve_array(in.s + first, run_f + first, runs - first);
    for (int32_t j = 0; j < count; ++j) in.f[j] = run_f[in.run[j]];
    for (int32_t j = count; j < padded; ++j) in.f[j] = in.f[count - 1];
}

// The memo brought to a setting other than its current one: its stages'
// values from the setting before (a host stepping between two), or
// computed once.
void MemoToSetting(StageMemo& memo, float gain, float range, float sparse) noexcept {
    const uint32_t sparse_bits = BitsOf(sparse), gain_bits = BitsOf(gain), range_bits = BitsOf(range);
    memo.Recall(sparse_bits, gain_bits, range_bits);
    if (!memo.HoldsSparse(sparse_bits)) {
        const double f = SparseCurve(SparseTimesScale(sparse));
        memo.SetSparse(sparse_bits, f, TanForm(CoreArgument(f)));
    }
    const double f = memo.f();
    if (!memo.HoldsGain(sparse_bits, gain_bits)) memo.SetGain(gain_bits, Scale(gain, memo.core()));
    if (!memo.HoldsAll(sparse_bits, gain_bits, range_bits)) {
        // A new setting in the cell of the last one keeps its w.
        const int32_t index = AtanIndex(AtanArgument(range, memo.h()));
        if (memo.HoldsAngle(index)) {
            memo.SetRange(range_bits, memo.w(), index);
        } else {
            memo.SetRange(range_bits, AngleScale(AtanTable[index], f), index);
        }
    }
    // Stage values computed before any table was built would go stale once
    // it is: the memo keeps none of them (the values stay readable).
    if (TanTableLast == 0) memo.Invalidate();
}

}  // namespace

// A held chunk of a setting other than the memo's current one: the memo
// brought to it, then the kernel. Out of line, so that a chunk of the
// memo's setting (a constant input) goes to its kernel without this one's
// frame and registers.
uint32_t KRAKLE_REGISTER_ARGS RenderNewHeldSetting(const NoiseKernels& kernels, StageMemo& memo,
                                                   float gain, float range, float sparse, float* out, int32_t count,
                                                   uint32_t state) noexcept {
    MemoToSetting(memo, gain, range, sparse);
    const double core = memo.core(), h = memo.h(), w = memo.w();
    return kernels.render_held(core, h, w, state, out, count);
}

// A chunk of count samples in which some input changes: the held stages'
// values from the memo (or computed once), the others per lane by the
// kernel; the memo is left at the last sample's inputs. Out of line: its
// frame and registers would otherwise weigh on every held chunk of a long
// block too.
KRAKLE_NOINLINE uint32_t KRAKLE_REGISTER_ARGS RenderChangingChunk(const NoiseKernels& kernels, StageMemo& memo,
                                                                  int32_t held_inputs, const float* gain,
                                                                  const float* range, const float* sparse, float* out,
                                                                  int32_t count, uint32_t state) noexcept {
    ChunkInputs in;
    ChunkJob job;
    const int32_t padded = ((count + kLaneGroup - 1) / kLaneGroup) * kLaneGroup;
    job.f = in.f;
    job.sparse_held = (held_inputs & kSparseHeld) != 0;
    job.gain_held = (held_inputs & kGainHeld) != 0;
    // Every input a kernel reads, before it writes any sample.
    if (!(job.sparse_held && job.gain_held)) job.gain = InputLanes(gain, in.gain, count, padded);
    job.range = InputLanes(range, in.range, count, padded);
    job.count = count;
    job.lanes = padded;
    job.state = state;
    job.out = out;

    // The held stages' values, from the memo or computed once here.
    const uint32_t sparse_bits = BitsOf(sparse[0]), gain_bits = BitsOf(gain[0]);
    if (job.sparse_held) {
        if (!memo.HoldsSparse(sparse_bits)) {
            const double f = SparseCurve(SparseTimesScale(sparse[0]));
            memo.SetSparse(sparse_bits, f, TanForm(CoreArgument(f)));
        }
        job.held_f = memo.f();
        job.core = memo.core();
        if (job.gain_held) {
            if (!memo.HoldsGain(sparse_bits, gain_bits)) memo.SetGain(gain_bits, Scale(gain[0], memo.core()));
            job.h = memo.h();
        }
    } else {
        SparseStage(kernels, memo, sparse, in, count, padded);
    }

    // The last sample's bits before out, which may be an input, is written.
    const int32_t last = count - 1;
    const uint32_t last_sparse = BitsOf(sparse[last]), last_gain = BitsOf(gain[last]),
                   last_range = BitsOf(range[last]);
    kernels.render_chunk(job);

    // The memo at the last sample's inputs, with the values computed for it
    // (the stages it holds for those bits already have them).
    if (!memo.HoldsGain(last_sparse, last_gain)) {
        if (!memo.HoldsSparse(last_sparse))
            memo.SetSparse(last_sparse, job.sparse_held ? job.held_f : in.f[last], job.last_core);
        memo.SetGain(last_gain, job.last_h);
    }
    memo.SetRange(last_range, job.last_w, StageMemo::kNoIndex);
    if (TanTableLast == 0) memo.Invalidate();  // as in MemoToSetting
    return job.state_after;
}

// A short block, run by run of samples whose three inputs keep their bits:
// each run a held setting, from the memo (brought to it where it holds
// another), its samples computed one by one, without the kernels' lanes.
// Every input sample of a run (and the one after it) is read before the
// run's samples are written: out may be an input, or begin before one (as
// RenderBlock allows).
uint32_t KRAKLE_REGISTER_ARGS RenderShortBlock(StageMemo& memo, const float* gain, const float* range,
                                               const float* sparse, float* out, int32_t count,
                                               uint32_t state) noexcept {
    int32_t i = 0;
    do {
        const float g = gain[i], r = range[i], s = sparse[i];
        const uint32_t gain_bits = BitsOf(g), range_bits = BitsOf(r), sparse_bits = BitsOf(s);
        int32_t n = 1;
        while (i + n < count && ((BitsOf(gain[i + n]) ^ gain_bits) | (BitsOf(range[i + n]) ^ range_bits) |
                                 (BitsOf(sparse[i + n]) ^ sparse_bits)) == 0)
            ++n;
        if (!memo.HoldsAll(sparse_bits, gain_bits, range_bits)) MemoToSetting(memo, g, r, s);
        state = HeldSamplePair(memo.core(), memo.h(), memo.w(), state, out + i, n);
        i += n;
    } while (i < count);
    return state;
}

uint32_t KRAKLE_REGISTER_ARGS RenderOffChunks(const NoiseKernels* kernels, StageMemo& memo, const float* gain,
                                              const float* range, const float* sparse, float* out, int32_t count,
                                              uint32_t state) noexcept {
    const bool lags =
        OutLagsInput(gain, out, count) || OutLagsInput(range, out, count) || OutLagsInput(sparse, out, count);
    if (!kernels || lags) {
        RenderPlain(gain, range, sparse, out, count, state);
        return state;
    }
    return RenderShortBlock(memo, gain, range, sparse, out, count, state);
}

uint32_t KRAKLE_REGISTER_ARGS RenderChunks(const NoiseKernels& kernels, StageMemo& memo, const float* gain,
                                           const float* range, const float* sparse, float* out, int32_t count,
                                           uint32_t state) noexcept {
    for (int32_t i = 0; i < count; i += kChunkLanes) {
        const int32_t n = count - i < kChunkLanes ? count - i : kChunkLanes;
        state = RenderChunk(kernels, memo, gain + i, range + i, sparse + i, out + i, n, state);
    }
    return state;
}

}  // namespace noise
