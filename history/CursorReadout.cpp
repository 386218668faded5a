/*
 * Finds, by binary search over time-ordered samples, the sample in force at the cursor's second,
 * and turns one channel of a sample into its readout text. The index sampleInForce returns selects
 * the sample that readoutText formats for each channel.
 */
#include "CursorReadout.h"

#include <algorithm>
#include <cstdio>

#include "ChannelScales.h"
#include "ChartLines.h"

namespace relvo7::history {

namespace {
constexpr const char* kNotRunning = "Nie";
constexpr const char* kNotConnected = "bez połączenia";

// The decimals are how many times the divider divides by 10 while it stays at 10 or more, capped
// at 6: 100 gives 2, 250 gives 2, and 1 gives 0.
int decimalsOf(int32_t divider) {
    int decimals = 0;
    for (int32_t d = divider; d >= 10 && decimals < 6; d /= 10) ++decimals;
    return decimals;
}
} // namespace

std::optional<size_t> sampleInForce(const std::vector<_tagSTRUCT_DATA>& samples, double t) {
    if (samples.empty()) return std::nullopt;
    // upper_bound finds the first sample later than t, so the one before it is the last sample at
    // or before t.
    const auto after = std::upper_bound(samples.begin(), samples.end(), t,
                                        [](double s, const _tagSTRUCT_DATA& d) { return s < sampleSecond(d); });
    if (after == samples.begin()) return std::nullopt;
    const size_t i = static_cast<size_t>(after - samples.begin()) - 1;
    if (i + 1 == samples.size()) {
        // The last sample holds for one interval (that of the two before it).
        const int last = sampleSecond(samples[i]);
        // If the last two samples are at 100 and 110, the interval is 10, so the last sample holds
        // while t < 120. A lone sample holds for one second. max(1, …) keeps a repeated second
        // from giving an empty interval.
        const int interval = i > 0 ? std::max(1, last - sampleSecond(samples[i - 1])) : 1;
        if (t >= last + interval) return std::nullopt;
    }
    return i;
}

std::string readoutText(const _tagSTRUCT_DATA& sample, const ReadoutQuantity& q) {
    std::string text = q.code + " ";
    // A quantity with no valid row reads as its code alone.
    if (q.index < 0 || q.index >= kDayFileValueCount) return text;
    if (sample.connected == 0) return text + kNotConnected;
    const int32_t raw = sample.values[q.index];
    // The countdowns read "not running" in their idle range, which the scales leave out.
    if (countdownIdle(q.index, raw)) return text + kNotRunning;
    // A divider of 0 is treated as 1, which avoids dividing by zero.
    const int32_t divider = q.divider != 0 ? q.divider : 1;
    char value[48];
    std::snprintf(value, sizeof value, "%.*f", decimalsOf(divider), static_cast<double>(raw) / divider);
    return text + value;
}

} // namespace relvo7::history
