#include "ChannelScales.h"

#include <algorithm>

namespace relvo7::history {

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

int32_t scaledValue(int q, int32_t v) {
    if (q == kQuantity_tOP && v > 600) return 0;
    if (q == kQuantity_ttP && v >= 900) return 0;
    if (q == kQuantity_tAP && v > 900) return 0;
    return v;
}

ChannelScales computeChannelScales(const std::vector<_tagSTRUCT_DATA>& samples, const ChannelQuantities& quantities,
                                   const int32_t* dividers) {
    ChannelScales s;
    if (samples.empty()) return s;

    for (int k = 0; k < kChannelCount; ++k) {
        const int q = quantities[static_cast<size_t>(k)];
        if (q < 0 || q >= kDayFileValueCount) continue;
        int32_t mx = 0, mn = 0;
        for (const _tagSTRUCT_DATA& d : samples) {
            const int32_t v = scaledValue(q, d.values[q]);
            if (v > 0 && v > mx) mx = v;
            if (v < 0 && v < mn) mn = v;
        }
        s.maxima[static_cast<size_t>(k)] = mx;
        s.minima[static_cast<size_t>(k)] = mn;
    }

    std::array<float, kChannelCount> fields{};
    for (int k = 0; k < kChannelCount; ++k) {
        const int q = quantities[static_cast<size_t>(k)];
        if (q < 0 || q >= kDayFileValueCount) continue;
        const int32_t divider = dividers[q] != 0 ? dividers[q] : 1;
        fields[static_cast<size_t>(k)] = static_cast<float>(s.maxima[static_cast<size_t>(k)]) / static_cast<float>(divider);
        s.divisors[static_cast<size_t>(k)] = divider;
    }
    s.maxFields = fields;

    // Channels of one group share the group's largest maximum.
    for (int group = 1; group <= 9; ++group) {
        int32_t shared = 0;
        bool any = false;
        for (int k = 0; k < kChannelCount; ++k) {
            const int q = quantities[static_cast<size_t>(k)];
            if (q >= 0 && ScaleGroup(q) == group) {
                shared = any ? std::max(shared, s.maxima[static_cast<size_t>(k)]) : s.maxima[static_cast<size_t>(k)];
                any = true;
            }
        }
        for (int k = 0; k < kChannelCount; ++k) {
            const int q = quantities[static_cast<size_t>(k)];
            if (q >= 0 && ScaleGroup(q) == group) s.maxima[static_cast<size_t>(k)] = shared;
        }
    }
    return s;
}

} // namespace relvo7::history
