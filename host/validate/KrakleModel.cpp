/*
 * Fills two lookup tables by stepping through three regions of tangent and of arctangent, then
 * computes output samples from them. Sample goes through Tan, Atan and Tan again; both lookups
 * pick an entry by truncation and do not interpolate. Nothing changes the tables after the
 * constructor, so one instance serves every caller. Results are compared by their bits, so the
 * constants, the double arithmetic and the order of operations must stay as they are.
 */
#include "KrakleModel.h"

#include <cmath>
#include <cstring>

namespace ztvalidate {
namespace {

constexpr double kHalfPi = 1.5707963705062866;
constexpr double kPi = 3.1415927410125732;

// While x is below bound: store f(x), step on. x carries over to the next region.
template <class F>
void BuildRegion(std::vector<double>& table, double& x, double bound, double step, F f) {
    while (x < bound) {
        table.push_back(f(x));
        // Repeated addition carries its rounding into x, so entry values and counts depend on this
        // loop; computing i * step instead could change both.
        x += step;
    }
}

}  // namespace

const KrakleModel& KrakleModel::Get() {
    static const KrakleModel model;
    return model;
}

KrakleModel::KrakleModel() {
    auto tan = [](double x) { return std::tan(x); };
    auto atan = [](double x) { return std::atan(x); };
    double x = 0.0;
    BuildRegion(m_tan, x, 1.49225652217865, 0.0015707963611930609, tan);
    BuildRegion(m_tan, x, 1.5668693780899048, 7.853981514927e-05, tan);
    BuildRegion(m_tan, x, 1.5707963705062866, 3.9269907574635e-06, tan);
    x = 0.0;
    BuildRegion(m_atan, x, 12.706204414367676, 0.012706204317510128, atan);
    BuildRegion(m_atan, x, 12706.205078125, 12.706204414367676, atan);
    BuildRegion(m_atan, x, 12706205.0, 12706.205078125, atan);
}

double KrakleModel::Tan(double x) const {
    if (std::isnan(x)) return m_tan[0];
    if (x < 0.0) return -Tan(-x);
    // The cell index, as a truncated double quotient; the regions' offsets
    // are 950 and 1900 whatever the build wrote.
    double cell;
    if (x < 1.49225652217865)
        cell = std::trunc(x / 0.0015707963611930609);
    else if (x < 1.5668693780899048)
        cell = 950.0 + std::trunc((x - 1.49225652217865) / 7.853981514927e-05);
    else
        cell = 1900.0 + std::trunc((x - 1.5668693780899048) / 3.9269907574635e-06);
    const double last = static_cast<double>(m_tan.size() - 1);
    // At x = kHalfPi the cell comes to 2900, beyond the 2882 entries, and is cut to 2880; infinity
    // ends there too.
    if (cell >= last) cell = last - 1.0;
    return m_tan[static_cast<std::size_t>(cell)];
}

double KrakleModel::Atan(double x) const {
    if (std::isnan(x) || x < 0.0) return m_atan[0];
    double cell;
    if (x < 12.706204414367676)
        cell = std::trunc(x / 0.012706204317510128);
    else if (x < 12706.205078125)
        cell = 1000.0 + std::trunc((x - 12.706204414367676) / 12.706204414367676);
    else if (x < 12706205.0)
        cell = 2000.0 + std::trunc((x - 12706.205078125) / 12706.205078125);
    else
        cell = 2998.0;
    return m_atan[static_cast<std::size_t>(cell)];
}

float KrakleModel::Sample(float gain, float range, float sparse, int32_t k) const {
    const double r = range;
    const double s = static_cast<double>(sparse) * 10.0;
    const double g = gain;
    const double u = k / 32767.0;
    // A sparse of 0 gives f = 0 and so silence; 0.1 gives s near 1 and f near 0.5.
    const double f = 1.0 - std::pow(2.0, -s);
    const double t = Tan(kHalfPi * f);
    // Where the core tangent is 0 the module is silent.
    if (t == 0.0) return 0.0f;
    const double h = g / t;
    const double a = Atan(r / h);
    const double w = (a / (kHalfPi * f)) * f;
    // For k = 32767 and positive inputs the argument is about a, so h * y comes back to about
    // range, as far as the tables resolve.
    const double y = Tan(((u - 0.5) * kPi) * w);
    return static_cast<float>(h * y);
}

// Comparing bits keeps 0.0 and -0.0 apart, which == would call equal.
bool SameSample(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace ztvalidate
