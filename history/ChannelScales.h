#pragma once
// The vertical scales of the five chart channels, from the loaded samples:
// each channel's largest positive and smallest negative value of its quantity
// (the relay's counters tOP, tAP and ttP read "not running" above their limits
// and are left out there), the Max fields in display units, and the shared
// maxima of the nine ScaleGroups, so that the phases of one quantity are
// drawn against one scale.
#include <array>
#include <optional>
#include <vector>

#include "DayFileFormat.h"

namespace relvo7::history {

inline constexpr int kChannelCount = 5;
inline constexpr int kNoQuantity = -1;

// Quantity indices (dll_nMeasureInfo rows) with a "not running" range.
inline constexpr int kQuantity_tOP = 29;
inline constexpr int kQuantity_tAP = 30;
inline constexpr int kQuantity_ttP = 31;

// Group 1..9 of a quantity, 0 when it is in none.
int ScaleGroup(int quantity);

// A sample's value as the scale counts it (0 in the counters' idle ranges).
// The ranges are the panel's: the overload trip time counts up to 600 s, the
// waiting time after an overload up to 900 s, and a restart delay of 900 s or
// more means no restart is pending ("Nie"), so chart, cursor and panel agree.
inline int32_t scaledValue(int quantity, int32_t value) {
    if (quantity == kQuantity_tOP && value > 600) return 0;
    if (quantity == kQuantity_ttP && value > 900) return 0;
    if (quantity == kQuantity_tAP && value >= 900) return 0;
    return value;
}

// A countdown (tOP, tAP, ttP) that is not running: its value sits in the idle
// range (65535 from the relay). The chart leaves a gap there, the cursor reads "Nie".
inline bool countdownIdle(int quantity, int32_t value) { return value != 0 && scaledValue(quantity, value) == 0; }

// Quantity per channel (kNoQuantity for "Nie").
using ChannelQuantities = std::array<int, kChannelCount>;

struct ChannelScales {
    std::array<int32_t, kChannelCount> maxima{}, minima{};
    std::array<int32_t, kChannelCount> divisors{1, 1, 1, 1, 1};
    // Max fields (channel maximum / divider, before the groups share); empty
    // when no samples are loaded (the fields then keep what they showed).
    std::optional<std::array<float, kChannelCount>> maxFields;
};

// `dividers` are the 49 nDivider values of the measurement table.
ChannelScales computeChannelScales(const std::vector<_tagSTRUCT_DATA>& samples, const ChannelQuantities& quantities,
                                   const int32_t* dividers);

// The largest positive and smallest negative scaledValue of a quantity's samples (0 when none).
struct ValueRange {
    int32_t max = 0, min = 0;
    void add(int32_t scaled) {
        if (scaled > max) max = scaled;
        if (scaled < min) min = scaled;
    }
};
// The same from each channel's range, when the ranges are known (LinePyramid);
// `anySamples` false for no samples loaded.
ChannelScales channelScalesFromRanges(const std::array<ValueRange, kChannelCount>& ranges,
                                      const ChannelQuantities& quantities, const int32_t* dividers, bool anySamples);

} // namespace relvo7::history
