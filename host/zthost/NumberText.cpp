/*
 * Reads decimal numbers typed by the user and prints numbers in short form. ParseNumber refuses
 * what it cannot read in full, and the hexadecimal helpers supply the matching message. FloatText
 * and DoubleText try more and more digits until the text reads back as the same value, while
 * NumberText rounds to a fixed number of digits.
 */
#include "NumberText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zthost {
namespace {

// True for an exponent form such as "1e+01" where more digits give the plain "10".
bool PlainWouldDo(const char* text, double value) {
    // One digit prints 10 as "1e+01"; this rejects it, and two digits then give "10".
    const double magnitude = value < 0 ? -value : value;
    return std::strchr(text, 'e') != nullptr && magnitude >= 1e-4 && magnitude < 1e15;
}

}  // namespace

bool IsHexadecimal(const std::string& text) {
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos) return false;
    if (text[at] == '+' || text[at] == '-') ++at;
    return text.size() > at + 1 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
}

std::string HexadecimalHint(const std::string& text) {
    if (!IsHexadecimal(text)) return std::string();
    const size_t begin = text.find_first_not_of(" \t");
    const size_t end = text.find_last_not_of(" \t\r");
    return " (numbers are decimal; " + text.substr(begin, end + 1 - begin) + " is hexadecimal)";
}

std::optional<double> ParseNumber(const std::string& text) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    // strtod would read "0x10" as 16, so hexadecimal is turned away before the call.
    if (*begin == '\0' || IsHexadecimal(begin)) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    // A number too large for a double, such as 1e999, comes back as infinity, so callers must test
    // for finite values themselves.
    const double value = std::strtod(begin, &end);
    if (end == begin) return std::nullopt;
    while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
    if (*end != '\0') return std::nullopt;
    return value;
}

std::string FloatText(float value) {
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (PlainWouldDo(text, value) ) continue;
        // Nine digits identify any float, as 17 do any double in DoubleText. NaN equals nothing,
        // itself included, so value != value ends the loop for it.
        if (std::strtof(text, nullptr) == value || value != value) break;
    }
    return text;
}

std::string DoubleText(double value) {
    char text[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (PlainWouldDo(text, value)) continue;
        if (std::strtod(text, nullptr) == value || value != value) break;
    }
    return text;
}

std::string NumberText(double value, int digits) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

}  // namespace zthost
