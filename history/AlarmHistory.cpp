/*
 * Builds a day's alarm-onset rows by comparing each sample's alarm mask with a running mask, and
 * turns the "hh:mm:ss" texts of those rows back into numbers.
 */
#include "AlarmHistory.h"

#include <cstdio>

namespace relvo7::history {

std::string sampleTimeText(const SYSTEMTIME& t) {
    char text[32];
    // %.2d pads each field to two digits: 7:05:03 becomes "07:05:03".
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", int{t.wHour}, int{t.wMinute}, int{t.wSecond});
    return text;
}

std::vector<AlarmOnset> alarmOnsets(const std::vector<_tagSTRUCT_DATA>& samples) {
    std::vector<AlarmOnset> rows;
    // Starts at 0, so every alarm already set in the first sample counts as an onset.
    uint32_t remembered = 0;
    for (const _tagSTRUCT_DATA& d : samples) {
        // Example: remembered 0b011 and alarms 0b110 give changed 0b101. Bit 2 starts (a row is
        // added) and bit 0 clears (it is dropped from the mask).
        const uint32_t changed = d.alarms ^ remembered;
        if (changed == 0) continue;
        for (int b = 0; b < 32; ++b) {
            const uint32_t bit = 1u << b;
            if ((changed & bit) == 0) continue;
            if (d.alarms & bit) {
                rows.push_back({b, sampleTimeText(d.time)});
                remembered |= bit;
            } else {
                remembered &= ~bit;
            }
        }
    }
    return rows;
}

std::optional<TimeOfDay> parseHistoryTime(std::string_view text) {
    const std::string s(text);
    TimeOfDay t;
    // %d skips leading spaces and allows single digits such as "7:5:3"; text after the third
    // number is ignored.
    if (std::sscanf(s.c_str(), "%d:%d:%d", &t.hour, &t.minute, &t.second) != 3) return std::nullopt;
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
        return std::nullopt;
    return t;
}

} // namespace relvo7::history
