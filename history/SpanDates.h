#pragma once
// Calendar arithmetic for spans of days: the day n days after another, the
// days between two dates, and a date's order. A span's second 0 is midnight
// of its first day, so a day's place on the axis is daysBetween(first, day).
#include <optional>
#include <string>
#include <string_view>

#include "DayFileFormat.h"

namespace relvo7::history {

DayDate addDays(const DayDate& date, int days);
// Days from `from` to `to` (negative when `to` is earlier).
int daysBetween(const DayDate& from, const DayDate& to);
inline bool earlier(const DayDate& a, const DayDate& b) { return daysBetween(a, b) > 0; }
bool validDate(const DayDate& date);
// "dd.mm.yyyy".
std::string dateText(const DayDate& date);
// "yyyy-mm-dd" or "dd.mm.yyyy"; nothing for another form or a day that does not exist.
std::optional<DayDate> parseDate(std::string_view text);

} // namespace relvo7::history
