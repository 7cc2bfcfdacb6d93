// Numbers as the user types them and as zthost prints them.
#ifndef ZTHOST_NUMBERTEXT_H
#define ZTHOST_NUMBERTEXT_H

#include <optional>
#include <string>

namespace zthost {

// The whole text as a decimal number, as a double (leading and trailing
// blanks allowed; "inf" and "nan" too); nothing when any other character is
// left over, and for hexadecimal ("0x10", "0x1p-1"), which strtod would take.
std::optional<double> ParseNumber(const std::string& text);

// True when text is a number in hexadecimal notation, for the message that
// says numbers are decimal.
bool IsHexadecimal(const std::string& text);

// " (numbers are decimal; 0x10 is hexadecimal)" for such a text, else "".
std::string HexadecimalHint(const std::string& text);

// Shortest text that reads back as the same float ("10", "0.4", "-0.009725335").
std::string FloatText(float value);

// Shortest text that reads back as the same double ("10", "0.1").
std::string DoubleText(double value);

// value with digits significant digits, in %g style.
std::string NumberText(double value, int digits = 6);

}  // namespace zthost

#endif
