#include "ExportValue.h"

#include <charconv>

namespace relvo7 {

namespace {
bool powerOfTen(int32_t d) {
    for (int32_t p = 1; p <= 100000000; p *= 10)
        if (d == p) return true;
    return false;
}
} // namespace

double displayValue(int32_t raw, int32_t divider) {
    if (divider <= 0) divider = 1; // the table has none; a zero must not divide
    // Six significant digits or fewer survive single precision exactly, so the
    // float's shortest form is the decimal raw / divider itself, and the double
    // division gives the double nearest to it: the quick way for the usual case.
    if (raw > -1000000 && raw < 1000000 && powerOfTen(divider)) return double(raw) / double(divider);
    const float f = float(raw) / float(divider);
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, f).ptr;
    double d = f;
    std::from_chars(text, end, d);
    return d;
}

std::size_t formatDisplayValue(double value, char* out) {
    return std::size_t(std::to_chars(out, out + 32, value).ptr - out);
}

} // namespace relvo7
