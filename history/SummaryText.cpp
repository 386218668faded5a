/*
 * Words the span summary in display units: one line per channel with its minimum, maximum and mean
 * scaled by the quantity's divider, its unit and, for marked channels, the time above the marker,
 * then one motor line.
 */
#include "SummaryText.h"

#include <cstdio>

#include "SpanTexts.h"
#include "TextCodec.h"
#include "relvo7link.h"

namespace relvo7::history {


std::string displayValue(double raw, int32_t divider) {
    const int32_t d = divider != 0 ? divider : 1;
    int decimals = 0;
    // One decimal per factor of ten in the divider, at most six: divider 100 shows 2450 as
    // "24.50", and divider 25 gives one decimal.
    for (int32_t v = d; v >= 10 && decimals < 6; v /= 10) ++decimals;
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, raw / d);
    return text;
}

std::string durationText(int64_t seconds) {
    char text[48];
    // Hours are not wrapped into days; 43500 s gives "12 h 05 min".
    std::snprintf(text, sizeof text, "%lld h %02lld min", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60));
    return text;
}

std::vector<std::string> summaryNotes(const SpanSummary& s, const ChannelQuantities& q,
                                      const std::array<bool, kChannelCount>& markers) {
    std::vector<std::string> lines;
    for (size_t k = 0; k < kChannelCount; ++k) {
        // Channels with no quantity, or an index outside the measure table, are left out entirely.
        if (q[k] < 0 || q[k] >= kDayFileValueCount) continue;
        const _tagSTRUCT_MEASURE_INFO& m = dll_nMeasureInfo[q[k]];
        const ChannelSummary& c = s.channels[k];
        std::string line = toUtf8(m.pszCode);
        if (!c.any) {
            lines.push_back(line + ": –");
            continue;
        }
        line += std::string(": ") + kSummaryMin + " " + displayValue(c.min, m.nDivider) + "   " + kSummaryMax + " " +
                displayValue(c.max, m.nDivider) + "   " + kSummaryMean + " " + displayValue(c.mean, m.nDivider);
        if (m.pszUnit && *m.pszUnit) line += " " + toUtf8(m.pszUnit);
        if (markers[k]) line += std::string("   ") + kSummaryAbove + " " + durationText(c.secondsAbove);
        lines.push_back(line);
    }
    lines.push_back(motorNote(s.motor));
    return lines;
}

std::string motorNote(const MotorSummary& motor) {
    char text[160];
    std::snprintf(text, sizeof text, kSummaryMotorFormat, motor.starts, motor.trips, durationText(motor.secondsRun).c_str());
    return text;
}

} // namespace relvo7::history
