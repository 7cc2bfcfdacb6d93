// A level in dB as a linear factor, 10^(dB / 20), from additions and
// multiplications alone (each rounded on its own): the same bits on every
// system, whatever its pow or exp does, so that every format (the web page's
// too) scales the noise alike.
#ifndef KRAKLE_FORMATS_DAW_DECIBELFACTOR_H
#define KRAKLE_FORMATS_DAW_DECIBELFACTOR_H

namespace krakle_daw {

// For -1000 <= db <= 1000 (a control's range is far within); over the
// control's range within 8 units in the last place of the exact value (the
// tests hold it to that). 0 dB gives 1 exactly. db outside
// that range, or NaN, gives the factor of 0 dB.
double DecibelFactor(double db) noexcept;

}  // namespace krakle_daw

#endif
