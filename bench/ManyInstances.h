// The many-instance benchmark's rounds, for any kind of instance: the ZT
// module through its exports (ManyInstances.cpp) or an LV2 plug-in
// (ManyLv2.cpp). What it measures and prints: ManyInstances.cpp.
#ifndef KRAKLE_BENCH_MANYINSTANCES_H
#define KRAKLE_BENCH_MANYINSTANCES_H

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace bench {
namespace many {

// One instance as the benchmark drives it: one block of count samples from
// these buffers (each input count samples) into out.
class Instance {
public:
    // Patch deletes instances through a pointer to this base, so the destructor has to be virtual
    // for a derived class to release what it holds.
    virtual ~Instance() = default;
    virtual void Process(float* gain, float* range, float* sparse, float* out, int32_t count) = 0;
};

// Makes instance number i for blocks of block samples; null with a reason in error.
using Factory = std::function<std::unique_ptr<Instance>(int32_t i, int32_t block, std::string& error)>;

using Clock = std::chrono::steady_clock;

// kFloor is the yardstick and not a choice: ParseCases refuses it, and Run times it beside each of
// the others.
enum class Case { kFloor, kHeld, kSteps, kGainVarying, kAllVarying };

// These strings are both what ParseCases accepts and the labels Run prints, so changing one
// changes the command line and the output together.
inline const char* NameOf(Case c) {
    switch (c) {
    case Case::kFloor: return "floor";
    case Case::kHeld: return "held";
    case Case::kSteps: return "steps";
    case Case::kGainVarying: return "gain_varying";
    case Case::kAllVarying: return "all_varying";
    }
    return "";
}

struct Options {
    std::string module_path;
    int repetitions = 9;
    double min_time = 0.02;
    std::vector<int32_t> instances = {1, 16, 64, 128, 256};
    std::vector<int32_t> blocks = {64, 1024};
    std::vector<Case> cases = {Case::kHeld, Case::kSteps, Case::kGainVarying, Case::kAllVarying};
};

// Reads a list such as "1,16" into {1, 16}. Each item must be a whole number from 1 to 4096;
// "1,,16", "8x" and an empty text are refused. The old list is cleared first, so after a refusal
// values holds only the items read so far.
inline bool ParseList(const char* text, std::vector<int32_t>& values) {
    values.clear();
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        char* end = nullptr;
        const long value = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || value < 1 || value > 4096) return false;
        values.push_back(static_cast<int32_t>(value));
    }
    return !values.empty();
}

// Keeps the order given, which matters later: Run prints the floor lines along with the first case
// in the list.
inline bool ParseCases(const char* text, std::vector<Case>& cases) {
    cases.clear();
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        bool known = false;
        for (const Case c : {Case::kHeld, Case::kSteps, Case::kGainVarying, Case::kAllVarying})
            if (item == NameOf(c)) cases.push_back(c), known = true;
        if (!known) return false;
    }
    return !cases.empty();
}

// module_flag: the flag naming the module to load (null: the program loads none).
inline bool Parse(int argc, char** argv, const char* module_flag, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Gives the text after the flag, or null when arg does not begin with it: "--blocks=64"
        // gives "64". The pointer leads into arg and lasts only for this turn of the loop.
        const auto value = [&arg](const char* flag) -> const char* {
            const size_t n = std::strlen(flag);
            return arg.compare(0, n, flag) == 0 ? arg.c_str() + n : nullptr;
        };
        // With a null module_flag this branch never matches, so a module option ends in the last
        // else and is refused. Repetitions are raised to at least 1, also when atoi finds no
        // number, because Median needs at least one value.
        if (const char* v = module_flag ? value(module_flag) : nullptr) options.module_path = v;
        else if (const char* v = value("--repetitions=")) options.repetitions = std::max(1, std::atoi(v));
        else if (const char* v = value("--min-time=")) options.min_time = std::max(1e-4, std::atof(v));
        else if (const char* v = value("--instances=")) {
            if (!ParseList(v, options.instances)) return false;
        } else if (const char* v = value("--blocks=")) {
            if (!ParseList(v, options.blocks)) return false;
        } else if (const char* v = value("--cases=")) {
            if (!ParseCases(v, options.cases)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Blocks of inputs for up to `count` instances (at least four), shared by the
// cases: a block per setting of Gain, one of Range 1 and one of Sparse 0.4;
// and for gain_varying and all_varying a block per instance of each input, every sample a new
// value. An instance of a patch of n reads only the first max(n, 4) blocks.
class InputPool {
public:
    // Samples() multiplies m_blocks by m_block while the vectors are being initialised, so those
    // two must stay declared before the vectors. At least four blocks also keeps the divisor
    // m_blocks - 1 below from being zero.
    InputPool(int32_t count, int32_t block)
        : m_blocks(std::max(count, 4)), m_block(block),
          m_held_gain(Samples()), m_range(static_cast<size_t>(block), 1.0f),
          m_sparse(static_cast<size_t>(block), 0.4f), m_vary_gain(Samples()), m_vary_range(Samples()),
          m_vary_sparse(Samples()) {
        const size_t n = Samples();
        for (size_t i = 0; i < n; ++i) {
            // All samples of block p share one held Gain; with four blocks the settings are 0.5,
            // 0.667, 0.833 and 1.
            const size_t p = i / static_cast<size_t>(block);
            m_held_gain[i] = 0.5f + 0.5f * static_cast<float>(p) / static_cast<float>(m_blocks - 1);
            // t climbs from 0 to just under 1 over the whole pool, not over one block, so Gain
            // rises from 0.5 towards 1, Range falls from 1 towards 0.5 and Sparse rises from 0.3
            // towards 0.5.
            const float t = static_cast<float>(i) / static_cast<float>(n);
            m_vary_gain[i] = 0.5f + 0.5f * t;
            m_vary_range[i] = 1.0f - 0.5f * t;
            m_vary_sparse[i] = 0.3f + 0.2f * t;
        }
    }

    int32_t blocks() const { return m_blocks; }
    // p must be below blocks(). The pointer leads into storage that all instances share, so an
    // instance that wrote to its inputs would change what the others read.
    float* HeldGain(int32_t p) { return &m_held_gain[Offset(p)]; }
    float* Range() { return m_range.data(); }
    float* Sparse() { return m_sparse.data(); }
    float* VaryGain(int32_t p) { return &m_vary_gain[Offset(p)]; }
    float* VaryRange(int32_t p) { return &m_vary_range[Offset(p)]; }
    float* VarySparse(int32_t p) { return &m_vary_sparse[Offset(p)]; }

private:
    size_t Samples() const { return static_cast<size_t>(m_blocks) * static_cast<size_t>(m_block); }
    size_t Offset(int32_t p) const { return static_cast<size_t>(p) * static_cast<size_t>(m_block); }

    int32_t m_blocks, m_block;
    std::vector<float> m_held_gain, m_range, m_sparse, m_vary_gain, m_vary_range, m_vary_sparse;
};

// The floor loop of FloorLoop.h for many instances: a state each, one table.
class ManyFloor {
public:
    explicit ManyFloor(int32_t count) : m_table(32768), m_states(static_cast<size_t>(count), 1u) {
        // The entries run evenly from -0.5 to just under 0.5.
        for (size_t k = 0; k < m_table.size(); ++k) m_table[k] = static_cast<float>(k) * (1.0f / 32768.0f) - 0.5f;
        // The multiplier is odd, so different instance numbers give different 32-bit starting
        // states; instance 0 starts at 1.
        for (size_t i = 0; i < m_states.size(); ++i) m_states[i] = static_cast<uint32_t>(i) * 2654435761u + 1u;
    }
    void Run(int32_t instance, float* out, int32_t count) {
        // The state is worked on in a local and stored back after the loop, so the instance's next
        // block carries on the same sequence.
        uint32_t state = m_states[static_cast<size_t>(instance)];
        for (int32_t i = 0; i < count; ++i) {
            // The arithmetic wraps at 32 bits, and 15 bits of the state pick one of the 32768
            // entries. From state 1 the next state is 2745024, which gives index 41 and the sample
            // -0.49875.
            state = state * 214013u + 2531011u;
            out[i] = m_table[(state >> 16) & 0x7FFFu];
        }
        m_states[static_cast<size_t>(instance)] = state;
    }

private:
    std::vector<float> m_table;
    std::vector<uint32_t> m_states;
};

// Everything for one block size: the instances, their outputs, the inputs.
struct Patch {
    int32_t block;
    std::vector<std::unique_ptr<Instance>> noise;
    // Holds one block for each instance, end to end: instance i writes from i * block.
    std::vector<float> out;
    std::unique_ptr<InputPool> inputs;
    std::unique_ptr<ManyFloor> floor;
    long round = 0;  // rounds processed so far: steps and the varying cases move on with it

    float* Out(int32_t i) { return &out[static_cast<size_t>(i) * static_cast<size_t>(block)]; }

    // One round: every one of the first n instances processes one block.
    void Round(Case c, int32_t n) {
        // The input memory touched grows with n, but never below four blocks, so that a single
        // instance still meets changing settings.
        const int32_t pool = std::min(inputs->blocks(), std::max(n, 4));
        const int32_t shift = static_cast<int32_t>(round % pool);
        for (int32_t i = 0; i < n; ++i) {
            // Both i and shift are below pool, so one subtraction is enough to wrap. With n 1 the
            // instance reads blocks 0, 1, 2, 3 and then 0 again; with pool 4, i 2 and shift 3 give
            // block 1.
            const int32_t p = i + shift < pool ? i + shift : i + shift - pool;
            switch (c) {
            case Case::kFloor: floor->Run(i, Out(i), block); break;
            case Case::kHeld:
                // Uses i and not p, so the setting stays with the instance from round to round.
                noise[i]->Process(inputs->HeldGain(i % pool), inputs->Range(), inputs->Sparse(), Out(i), block);
                break;
            case Case::kSteps:
                noise[i]->Process(inputs->HeldGain(p), inputs->Range(), inputs->Sparse(), Out(i), block);
                break;
            case Case::kGainVarying:
                noise[i]->Process(inputs->VaryGain(p), inputs->Range(), inputs->Sparse(), Out(i), block);
                break;
            case Case::kAllVarying:
                noise[i]->Process(inputs->VaryGain(p), inputs->VaryRange(p), inputs->VarySparse(p), Out(i), block);
                break;
            }
        }
        // Warm-up and floor rounds count too. Within one call of Seconds the rounds follow each
        // other, so in the steps case an instance never gets the same block twice running.
        ++round;
    }

    // Seconds for rounds rounds, after one warm-up round.
    double Seconds(Case c, int32_t n, long rounds) {
        // Runs before the clock starts, so the change from the previous case's inputs falls
        // outside the timed rounds.
        Round(c, n);
        const auto start = Clock::now();
        for (long r = 0; r < rounds; ++r) Round(c, n);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

// One combination of case, instance count and block size. patch is an index into Run's patches;
// the three vectors gain one entry per repetition, and entries at the same position come from the
// same pairing.
struct Measure {
    Case c;
    int32_t instances, block;
    size_t patch;
    long rounds = 1, floor_rounds = 1;
    std::vector<double> ns, floor_ns, ratios;
};

// Takes a copy because it sorts. {4, 1, 3, 2} gives 2.5, the mean of the middle two; an empty list
// is not allowed.
inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The product is formed in double, so large counts cannot overflow an integer. 0.02 s for 100
// rounds of 16 instances with 64 samples is 102400 samples, or 195.3 ns each.
inline double NsPerSample(double seconds, long rounds, int32_t n, int32_t block) {
    return seconds * 1e9 / (static_cast<double>(rounds) * n * block);
}

// Doubles the rounds until a run lasts min_time: at 3 ms a round and a goal of 20 ms it stops at
// 8. The limit of 2^26 ends the search even if the goal is never reached.
inline long Calibrate(Patch& patch, Case c, int32_t n, double min_time) {
    long rounds = 1;
    while (patch.Seconds(c, n, rounds) < min_time && rounds < (1L << 26)) rounds *= 2;
    return rounds;
}

// Times every case of options with the instances of factory and prints
// their lines; 1 when an instance cannot be made.
inline int Run(const char* program, const Options& options, const Factory& factory) {
    std::string error;
    // Each block size gets this many instances once; smaller counts then use the first n of them.
    const int32_t most = *std::max_element(options.instances.begin(), options.instances.end());
    std::vector<Patch> patches;
    for (const int32_t block : options.blocks) {
        Patch patch;
        patch.block = block;
        for (int32_t i = 0; i < most; ++i) {
            std::unique_ptr<Instance> noise = factory(i, block, error);
            if (!noise) {
                std::fprintf(stderr, "%s: instance %d: %s\n", program, i, error.c_str());
                return 1;
            }
            patch.noise.push_back(std::move(noise));
        }
        patch.out.assign(static_cast<size_t>(most) * static_cast<size_t>(block), 0.0f);
        patch.inputs.reset(new InputPool(most, block));
        patch.floor.reset(new ManyFloor(most));
        // A Patch owns its parts through unique_ptr, so it can be moved but not copied.
        patches.push_back(std::move(patch));
    }

    std::vector<Measure> measures;
    for (size_t p = 0; p < patches.size(); ++p)
        for (const Case c : options.cases)
            for (const int32_t n : options.instances) {
                Measure m{c, n, patches[p].block, p, 1, 1, {}, {}, {}};
                // Round counts are settled here, before the repetitions, so each repetition does
                // the same work. The floor gets its own count because its rounds take a different
                // time.
                m.rounds = Calibrate(patches[p], c, n, options.min_time);
                m.floor_rounds = Calibrate(patches[p], Case::kFloor, n, options.min_time);
                measures.push_back(m);
            }

    std::mt19937 order_random(static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    std::vector<size_t> order(measures.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (int r = 0; r < options.repetitions; ++r) {
        // A fresh order keeps a slow drift of the machine from always falling on the same cases.
        std::shuffle(order.begin(), order.end(), order_random);
        for (const size_t i : order) {
            Measure& m = measures[i];
            Patch& patch = patches[m.patch];
            double floor_ns = 0.0, ns = 0.0;
            const auto floor = [&] {
                floor_ns = NsPerSample(patch.Seconds(Case::kFloor, m.instances, m.floor_rounds), m.floor_rounds,
                                       m.instances, m.block);
            };
            const auto noise = [&] {
                ns = NsPerSample(patch.Seconds(m.c, m.instances, m.rounds), m.rounds, m.instances, m.block);
            };
            // Even repetitions time the floor first and odd ones the case first, so neither always
            // gains from running second.
            if (r % 2) noise(), floor();
            else floor(), noise();
            m.ns.push_back(ns);
            m.floor_ns.push_back(floor_ns);
            // The ratio is taken within the pair, so a slowdown that hits both timings largely
            // cancels out.
            m.ratios.push_back(ns / floor_ns);
        }
    }

    std::printf("# %d repetitions, each case beside its floor, in a new random order each repetition\n",
                options.repetitions);
    for (const Measure& m : measures) {
        const std::string suffix = "/" + std::to_string(m.instances) + "/" + std::to_string(m.block);
        // Prints the floor once per block size and instance count, from the timings taken beside
        // the first case; those beside the other cases show only in their ratios.
        if (m.c == options.cases.front())
            std::printf("floor%s\t%.4f\n", suffix.c_str(), Median(m.floor_ns));
        // The last column is the median of the paired ratios, which can differ from the ratio of
        // the two printed medians.
        std::printf("%s%s\t%.4f\t%.4f\n", NameOf(m.c), suffix.c_str(), Median(m.ns), Median(m.ratios));
    }
    return 0;
}

}  // namespace many
}  // namespace bench

#endif
