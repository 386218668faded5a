/*
 * Calendar arithmetic on DayDate through std::chrono::sys_days, plus parsing and printing dates.
 * Validation checks the range of years and whether the day exists, and parsing accepts exactly two
 * ten-character forms.
 */
#include "SpanDates.h"

#include <chrono>
#include <cstdio>

namespace relvo7::history {

namespace {
std::chrono::sys_days toDays(const DayDate& d) {
    return std::chrono::year_month_day{std::chrono::year{d.year}, std::chrono::month{static_cast<unsigned>(d.month)},
                                       std::chrono::day{static_cast<unsigned>(d.day)}};
}
} // namespace

DayDate addDays(const DayDate& date, int days) {
    const std::chrono::year_month_day ymd{toDays(date) + std::chrono::days{days}};
    // DayDate is built in day, month, year order; 31.01.2024 plus 1 gives 01.02.2024, and negative
    // counts go back.
    return {static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(ymd.year())};
}

int daysBetween(const DayDate& from, const DayDate& to) { return static_cast<int>((toDays(to) - toDays(from)).count()); }

bool validDate(const DayDate& d) {
    // ok() rejects days that do not exist, such as 31.04 or 29.02 outside leap years.
    return d.year >= 1900 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           std::chrono::year_month_day{std::chrono::year{d.year}, std::chrono::month{static_cast<unsigned>(d.month)},
                                       std::chrono::day{static_cast<unsigned>(d.day)}}
               .ok();
}

std::string dateText(const DayDate& d) {
    char text[32];
    // Zero-padded: day 5, month 3 gives "05.03.2024".
    std::snprintf(text, sizeof text, "%.2d.%.2d.%.4d", d.day, d.month, d.year);
    return text;
}

std::optional<DayDate> parseDate(std::string_view text) {
    const std::string s(text);
    DayDate d;
    char tail = 0;
    // The trailing %c makes sscanf return 4 when anything follows, and the length of 10 rejects
    // short fields: "2024-3-5" fails. "05.03.2024" fails the first form at its '.' and is read by
    // the second.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &d.year, &d.month, &d.day, &tail) == 3 && s.size() == 10) {
    } else if (std::sscanf(s.c_str(), "%2d.%2d.%4d%c", &d.day, &d.month, &d.year, &tail) == 3 && s.size() == 10) {
    } else {
        return std::nullopt;
    }
    // A form that parses but names a day that does not exist, such as "31.02.2024", is refused
    // here.
    if (!validDate(d)) return std::nullopt;
    return d;
}

} // namespace relvo7::history
