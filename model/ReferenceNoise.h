// A plain, independent model of the noise module's arithmetic, written for
// the tests: its own tables, its own lookups and its own random sequence,
// each step spelled out the obvious way. The library's routine must match it
// to the bit. The tests, the benchmarks and the module registry (for the
// validator) all use this one model.
#ifndef KRAKLE_TESTS_REFERENCENOISE_H
#define KRAKLE_TESTS_REFERENCENOISE_H

#include <cmath>
#include <cstdint>
#include <vector>

#if defined(KRAKLE_GLIBC_TABLES)
#include <cstring>

#include "noise/tables/GlibcTables.h"
#endif

namespace reference {

// Entry i of a table, the platform's function at x; where the library's
// tables are glibc's (WebAssembly), glibc's entry instead.
#if defined(KRAKLE_GLIBC_TABLES)
inline double GlibcEntry(const uint64_t* patterns, int count, size_t i) {
    double entry = 0.0;
    if (i < static_cast<size_t>(count)) std::memcpy(&entry, &patterns[i], sizeof entry);
    return entry;
}
inline double TanEntry(double, size_t i) { return GlibcEntry(glibc_tables::kTan, glibc_tables::kTanCount, i); }
inline double AtanEntry(double, size_t i) { return GlibcEntry(glibc_tables::kAtan, glibc_tables::kAtanCount, i); }
#else
inline double TanEntry(double x, size_t) { return std::tan(x); }
inline double AtanEntry(double x, size_t) { return std::atan(x); }
#endif

struct Tables {
    std::vector<double> tan_table;   // exactly the entries the build writes
    std::vector<double> atan_table;  // exactly the entries the build writes
};

inline const Tables& BuiltTables() {
    static const Tables tables = [] {
        Tables t;
        auto tan = [&t](double x) { return TanEntry(x, t.tan_table.size()); };
        auto atan = [&t](double x) { return AtanEntry(x, t.atan_table.size()); };
        double x = 0.0;
        while (x < 1.49225652217865) { t.tan_table.push_back(tan(x)); x += 0.0015707963611930609; }
        while (x < 1.5668693780899048) { t.tan_table.push_back(tan(x)); x += 7.853981514927e-05; }
        while (x < 1.5707963705062866) { t.tan_table.push_back(tan(x)); x += 3.9269907574635e-06; }
        x = 0.0;
        while (x < 12.706204414367676) { t.atan_table.push_back(atan(x)); x += 0.012706204317510128; }
        while (x < 12706.205078125) { t.atan_table.push_back(atan(x)); x += 12.706204414367676; }
        while (x < 12706205.0) { t.atan_table.push_back(atan(x)); x += 12706.205078125; }
        return t;
    }();
    return tables;
}

inline double Tan(double x) {
    if (std::isnan(x)) return 0.0;
    if (x < 0) return -Tan(-x);
    const std::vector<double>& table = BuiltTables().tan_table;
    const long long last = static_cast<long long>(table.size()) - 1;  // 2881
    double index;
    if (x < 1.49225652217865) index = std::floor(x / 0.0015707963611930609);
    else if (x < 1.5668693780899048) index = 950 + std::floor((x - 1.49225652217865) / 7.853981514927e-05);
    else index = 1900 + std::floor((x - 1.5668693780899048) / 3.9269907574635e-06);
    if (index >= static_cast<double>(last)) index = static_cast<double>(last - 1);
    return table[static_cast<size_t>(index)];
}

inline double Atan(double x) {
    if (std::isnan(x) || x < 0) return 0.0;
    const std::vector<double>& table = BuiltTables().atan_table;
    double index;
    if (x < 12.706204414367676) index = std::floor(x / 0.012706204317510128);
    else if (x < 12706.205078125) index = 1000 + std::floor((x - 12.706204414367676) / 12.706204414367676);
    else if (x < 12706205.0) index = 2000 + std::floor((x - 12706.205078125) / 12706.205078125);
    else index = 2998;
    return table[static_cast<size_t>(index)];
}

// The random sequence of one thread, from its first draw.
class Draws {
public:
    Draws() = default;
    // The sequence from a state that state() gave.
    explicit Draws(uint32_t state) : m_state(state) {}
    uint32_t state() const { return m_state; }

    int32_t Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int32_t>((m_state >> 16) & 0x7FFF);
    }

private:
    uint32_t m_state = 1;
};

// One Out sample. Where the core tangent is 0 the module is silent (+0).
inline float Sample(float gain, float range, float sparse, int32_t k) {
    const double r = range;
    const double s = static_cast<double>(sparse) * static_cast<double>(10.0f);
    const double g = gain;
    const double u = k / 32767.0;
    const double f = 1.0 - std::pow(2.0, -s);
    const double t = Tan(1.5707963705062866 * f);
    if (t == 0.0) return 0.0f;
    const double h = g / t;
    const double a = Atan(r / h);
    const double w = (a / (1.5707963705062866 * f)) * f;
    const double y = Tan(((u - 0.5) * 3.1415927410125732) * w);
    return static_cast<float>(h * y);
}

// Samples for per-sample inputs, drawing from a fresh thread's sequence.
inline std::vector<float> Samples(const std::vector<float>& gain, const std::vector<float>& range,
                                  const std::vector<float>& sparse) {
    Draws draws;
    std::vector<float> out(gain.size());
    for (size_t i = 0; i < gain.size(); ++i) out[i] = Sample(gain[i], range[i], sparse[i], draws.Next());
    return out;
}

}  // namespace reference

#endif
