#pragma once
// What the chart's cursor reads: for each channel the sample recorded at the
// cursor's time, not the height of the cursor. The sample in force at a
// second is the last one taken at or before it; after the last sample it
// stays in force for one recording interval. A countdown that was not running
// (tOP, tAP, ttP in their idle range) reads "Nie", a sample taken while the
// relay was not connected reads "bez połączenia".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DayFileFormat.h"

namespace relvo7::history {

// What a quantity is called on the readout and how its raw value divides.
struct ReadoutQuantity {
    int index = -1;       // dll_nMeasureInfo row, -1 = none
    std::string code;     // "iF1"
    int32_t divider = 1;  // nDivider
};

// Index of the sample in force at second of day `t` (samples in file order,
// which is time order), or nothing before the first sample and after the
// last one's interval.
std::optional<size_t> sampleInForce(const std::vector<_tagSTRUCT_DATA>& samples, double t);

// "iF1 41.2", "tOP Nie", "iF1 bez połączenia": the code, then the value in
// display units with as many decimals as the divider has zeros.
std::string readoutText(const _tagSTRUCT_DATA& sample, const ReadoutQuantity& quantity);

} // namespace relvo7::history
