// An independent model of the Krakle module's arithmetic: its own tables, its
// own lookups and its own random sequence, written plainly from the module's
// definition. The validator compares Krakle's output with it to the bit;
// other modules have no model and are checked for the contract only.
#ifndef KRAKLE_VALIDATE_KRAKLEMODEL_H
#define KRAKLE_VALIDATE_KRAKLEMODEL_H

#include <cstdint>
#include <vector>

namespace ztvalidate {

class KrakleModel {
public:
    // The tables, built once on first use.
    static const KrakleModel& Get();

    // One Out sample from the input samples and a draw k (0 to 32767).
    float Sample(float gain, float range, float sparse, int32_t k) const;

    double Tan(double x) const;
    double Atan(double x) const;

private:
    KrakleModel();
    std::vector<double> m_tan;   // the 2882 entries of the tangent build
    std::vector<double> m_atan;  // the 2999 entries of the arctangent build
};

// The module's random sequence as one thread sees it, from its first draw.
class KrakleDraws {
public:
    int32_t Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int32_t>((m_state >> 16) & 0x7FFFu);
    }

private:
    uint32_t m_state = 1;
};

// True when two output samples agree: the same bits, or both not a number.
bool SameSample(float a, float b);

}  // namespace ztvalidate

#endif
