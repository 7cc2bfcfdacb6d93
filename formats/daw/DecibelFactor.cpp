#include "formats/daw/DecibelFactor.h"

namespace krakle_daw {

double DecibelFactor(double db) noexcept {
    if (!(db >= -1000.0 && db <= 1000.0) || db == 0.0) return 1.0;
    // 10^(db/20) = 2^x with x = db * log2(10) / 20, split as 2^n * 2^r with
    // n a whole number and r in [-0.5, 0.5]; 2^r = e^(r ln 2) from its Taylor
    // series (terms up to the 15th: the 16th is below 2^-60 of the sum).
    const double x = db * 0.16609640474436813;  // log2(10) / 20
    double n = static_cast<double>(static_cast<long long>(x + (x < 0.0 ? -0.5 : 0.5)));
    const double t = (x - n) * 0.69314718055994531;  // ln 2
    double term = 1.0, sum = 1.0;
    for (int k = 1; k <= 15; ++k) {
        term = term * t / k;
        sum = sum + term;
    }
    // 2^n exactly, n within +-170 here.
    double scale = 1.0;
    const double two = n < 0.0 ? 0.5 : 2.0;
    for (n = n < 0.0 ? -n : n; n > 0.0; n = n - 1.0) scale = scale * two;
    return sum * scale;
}

}  // namespace krakle_daw
