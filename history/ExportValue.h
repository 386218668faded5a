#pragma once
// A measured value in display units as the spreadsheet export stores it: the raw
// value divided by its divider in single precision, carried as the double of the
// float's shortest decimal form, so that a spreadsheet shows 24.5 and 0.87, not
// 0.870000004768. Also the CSV text of such a value.
#include <cstddef>
#include <cstdint>

namespace relvo7 {

double displayValue(int32_t raw, int32_t divider);

// Shortest text that reads back as `value` ("24.5", "0.87", "-3"); returns the
// length written into `out` (at least 32 bytes).
std::size_t formatDisplayValue(double value, char* out);

} // namespace relvo7
