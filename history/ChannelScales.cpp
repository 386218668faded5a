/*
 * Works out the chart's per-channel ranges and scales for one day. computeChannelScales gathers
 * each channel's range in a single pass over the samples. channelScalesFromRanges turns those
 * ranges into maxima, minima, divisors and maxima as display numbers, then gives channels of one
 * group a common maximum.
 */
#include "ChannelScales.h"

#include <algorithm>

namespace relvo7::history {

// Gives 1..9 for the quantities in the table and 0 for every other one. Example: q = 15 falls in
// {14, 16}, the fourth range, so it gives 4; q = 3 or q = 10 gives 0.
int ScaleGroup(int q) {
    struct Range {
        int first, last;
    };
    static constexpr Range groups[] = {{0, 2},   {4, 6},   {7, 9},   {14, 16}, {17, 19},
                                       {37, 39}, {40, 42}, {43, 45}, {46, 48}};
    for (int g = 0; g < 9; ++g)
        if (q >= groups[g].first && q <= groups[g].last) return g + 1;
    return 0;
}

ChannelScales computeChannelScales(const std::vector<_tagSTRUCT_DATA>& samples, const ChannelQuantities& quantities,
                                   const int32_t* dividers) {
    std::array<ValueRange, kChannelCount> ranges{};
    // One pass over the samples for all channels: a day is 18 MB, a channel's
    // value one cache line of each record.
    for (const _tagSTRUCT_DATA& d : samples) {
        for (int k = 0; k < kChannelCount; ++k) {
            // A quantity outside 0..kDayFileValueCount-1 marks a channel with nothing to show, and
            // it is skipped.
            const int q = quantities[static_cast<size_t>(k)];
            if (q >= 0 && q < kDayFileValueCount) ranges[static_cast<size_t>(k)].add(scaledValue(q, d.values[q]));
        }
    }
    // An empty day is passed on as anySamples false, which gives the default ChannelScales.
    return channelScalesFromRanges(ranges, quantities, dividers, !samples.empty());
}

ChannelScales channelScalesFromRanges(const std::array<ValueRange, kChannelCount>& ranges,
                                      const ChannelQuantities& quantities, const int32_t* dividers, bool anySamples) {
    ChannelScales s;
    // With no samples, ranges holds only default values, so nothing from it is used.
    if (!anySamples) return s;
    for (size_t k = 0; k < kChannelCount; ++k) {
        if (quantities[k] < 0 || quantities[k] >= kDayFileValueCount) continue;
        s.maxima[k] = ranges[k].max;
        s.minima[k] = ranges[k].min;
    }

    std::array<float, kChannelCount> fields{};
    for (int k = 0; k < kChannelCount; ++k) {
        const int q = quantities[static_cast<size_t>(k)];
        if (q < 0 || q >= kDayFileValueCount) continue;
        // A divider of 0 is replaced by 1, so the division below cannot be by zero.
        const int32_t divider = dividers[q] != 0 ? dividers[q] : 1;
        // Example: maximum 2300 with divider 10 gives 230.0. This is taken before group sharing,
        // so maxFields keeps each channel's own maximum.
        fields[static_cast<size_t>(k)] = static_cast<float>(s.maxima[static_cast<size_t>(k)]) / static_cast<float>(divider);
        s.divisors[static_cast<size_t>(k)] = divider;
    }
    s.maxFields = fields;

    // Channels of one group share the group's largest maximum.
    for (int group = 1; group <= 9; ++group) {
        // any marks the first member found, so the shared maximum is that member's own value and
        // not the starting 0. This matters when all maxima are negative.
        int32_t shared = 0;
        bool any = false;
        for (int k = 0; k < kChannelCount; ++k) {
            const int q = quantities[static_cast<size_t>(k)];
            if (q >= 0 && ScaleGroup(q) == group) {
                // Example: two group-1 channels with maxima 230 and 245 both end at 245. Minima
                // are not shared.
                shared = any ? std::max(shared, s.maxima[static_cast<size_t>(k)]) : s.maxima[static_cast<size_t>(k)];
                any = true;
            }
        }
        for (int k = 0; k < kChannelCount; ++k) {
            const int q = quantities[static_cast<size_t>(k)];
            // Group 0 is never visited, so quantities outside the table keep their own maxima.
            if (q >= 0 && ScaleGroup(q) == group) s.maxima[static_cast<size_t>(k)] = shared;
        }
    }
    return s;
}

} // namespace relvo7::history
