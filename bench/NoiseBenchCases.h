// What the noise benchmarks measure, shared by the Google Benchmark binary and
// the plain timing program: the module's process routine on four kinds of
// input, and two loops to compare it with.
//  - naive: the same arithmetic with the C library's tan, atan and pow on
//    every sample;
//  - floor: one random draw, one table read and one store per sample, the
//    least a per-sample noise routine can do.
#ifndef KRAKLE_BENCH_NOISEBENCHCASES_H
#define KRAKLE_BENCH_NOISEBENCHCASES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "HostedModule.h"
#include "PluginLibrary.h"
#include "boundary/Exports.h"
#include "noise/RandomSource.h"

namespace bench {

enum class InputKind {
    kConstant,     // the pins' defaults on every sample: Gain 10, Range 10, Sparse 7
    kGainVarying,  // an envelope on Gain, Range and Sparse constant
    kAllVarying,   // all three change on every sample
    kHeldSteps,    // constant within a block, Gain 10 and 5 in turn from block to block
};

inline const char* NameOf(InputKind kind) {
    switch (kind) {
    case InputKind::kConstant: return "constant";
    case InputKind::kGainVarying: return "gain_varying";
    case InputKind::kAllVarying: return "all_varying";
    case InputKind::kHeldSteps: return "held_steps";
    }
    return "";
}

// The buffers of one block, processed again and again. The module caches on
// the inputs of the sample before, so varying inputs need only differ from
// sample to sample (the first also from the last): each sample gets a float
// of its own. Held steps have two blocks, one after the other, processed in
// turn: a setting that never stays long enough for the module's table of
// held samples.
struct Block {
    std::vector<float> gain, range, sparse, out;

    Block(InputKind kind, int32_t size)
        : gain(static_cast<size_t>(size) * BlocksOf(kind), 10.0f),
          range(static_cast<size_t>(size) * BlocksOf(kind), 10.0f),
          sparse(static_cast<size_t>(size) * BlocksOf(kind), 7.0f), out(static_cast<size_t>(size) * BlocksOf(kind)) {
        if (kind == InputKind::kConstant) return;
        if (kind == InputKind::kHeldSteps) {
            std::fill(gain.begin() + size, gain.end(), 5.0f);
            return;
        }
        for (size_t i = 0; i < out.size(); ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(out.size());
            gain[i] = 0.5f + 9.5f * t;  // an envelope
            if (kind == InputKind::kAllVarying) {
                range[i] = 1.0f + 9.0f * t;
                sparse[i] = 0.05f + 1.5f * t;
            }
        }
    }

    static size_t BlocksOf(InputKind kind) { return kind == InputKind::kHeldSteps ? 2 : 1; }
};

// A CauchyNoise opened through the library's exports and bound to a block.
class NoiseUnderTest {
public:
    explicit NoiseUnderTest(Block& block, InputKind kind = InputKind::kConstant)
        : m_library(zthost::PluginLibrary::Linked(&getModuleProperties, &makeModule)),
          m_hosted(zthost::HostedModule::Create(*m_library)), m_steps(kind == InputKind::kHeldSteps) {
        m_hosted->DescribePins();
        m_hosted->Open();
        m_hosted->BindBuffer(0, block.gain.data());
        m_hosted->BindBuffer(1, block.range.data());
        m_hosted->BindBuffer(2, block.sparse.data());
        m_hosted->BindBuffer(3, block.out.data());
    }
    // One block of count samples; held steps take their two blocks in turn.
    void Process(int32_t count) {
        m_hosted->Process(m_next_start, count);
        if (m_steps) m_next_start = m_next_start == 0 ? count : 0;
    }

private:
    std::unique_ptr<zthost::PluginLibrary> m_library;
    std::unique_ptr<zthost::HostedModule> m_hosted;
    bool m_steps;
    int32_t m_next_start = 0;
};

// The arithmetic with the C library's functions in place of the tables.
inline void NaiveLoop(Block& block, uint32_t& state, size_t n) {
    const double half_pi = 1.5707963705062866, pi = 3.1415927410125732;
    for (size_t i = 0; i < n; ++i) {
        const double r = block.range[i];
        const double s = static_cast<double>(block.sparse[i]) * 10.0;
        const double g = block.gain[i];
        const double u = noise::NextDraw(state) / 32767.0;
        const double f = 1.0 - std::pow(2.0, -s);
        const double h = g / std::tan(half_pi * f);
        const double a = std::atan(r / h);
        const double w = (a / (half_pi * f)) * f;
        block.out[i] = static_cast<float>(h * std::tan(((u - 0.5) * pi) * w));
    }
}

// One sample per draw, looked up in a table that holds every possible sample.
class FloorLoop {
public:
    FloorLoop() : m_table(32768) {
        for (size_t k = 0; k < m_table.size(); ++k) m_table[k] = static_cast<float>(k) * (1.0f / 32768.0f) - 0.5f;
    }
    void Run(Block& block, uint32_t& state) const {
        const size_t n = block.out.size();
        for (size_t i = 0; i < n; ++i) block.out[i] = m_table[static_cast<size_t>(noise::NextDraw(state))];
    }

private:
    std::vector<float> m_table;
};

}  // namespace bench

#endif
