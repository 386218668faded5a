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
int32_t scaledValue(int quantity, int32_t value);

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

} // namespace relvo7::history
