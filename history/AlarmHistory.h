#pragma once
// The alarm history of an opened day: every onset of an alarm in time order.
// An alarm active in the first sample counts as an onset; one that stays
// active is listed once; one that clears (or a disconnected stretch, whose
// samples carry an empty mask) and comes back is listed again.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DayFileFormat.h"

namespace relvo7::history {

struct AlarmOnset {
    int bit = 0;         // dll_nErrInfo row, the row's item data
    std::string time;    // "hh:mm:ss" of the sample
    friend bool operator==(const AlarmOnset&, const AlarmOnset&) = default;
};

std::vector<AlarmOnset> alarmOnsets(const std::vector<_tagSTRUCT_DATA>& samples);

// "%.2d:%.2d:%.2d" of a sample's time.
std::string sampleTimeText(const SYSTEMTIME& time);

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0;
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};
// A history row's "Czas" as three numbers "%d:%d:%d" within the day's
// ranges; nothing otherwise (the double click then does nothing).
std::optional<TimeOfDay> parseHistoryTime(std::string_view text);

} // namespace relvo7::history
