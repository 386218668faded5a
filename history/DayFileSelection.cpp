/*
 * Picks the day files that make a span. It lists a folder's ".db" entries sorted by name, turns
 * dates into a running day count and back so days can be compared and walked, and filters paths by
 * a DayRange. A file's day comes from peekDayFile's header when its check is Ok, otherwise from
 * its name, and a file with neither is kept.
 */
#include "DayFileSelection.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>

#include "DayFileReader.h"

namespace relvo7 {

bool parseDayDate(const std::string& text, DayDate& date) {
    int a = 0, b = 0, c = 0, used = 0;
    DayDate d;
    // %n stores how many characters were consumed, so requiring 10 of a 10-character text rejects
    // trailing text and short fields: "2026-1-5" leaves used at 8.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &a, &b, &c, &used) == 3 && used == 10 && text.size() == 10)
        d = {c, b, a};
    else if (std::sscanf(text.c_str(), "%2d.%2d.%4d%n", &a, &b, &c, &used) == 3 && used == 10 && text.size() == 10)
        d = {a, b, c};
    else
        return false;
    // Rejects a well-formed but impossible day such as 2026-02-30; `date` is left untouched on
    // every failure.
    if (!isCalendarDate(d)) return false;
    date = d;
    return true;
}

// Howard Hinnant's days-from-civil.
long dayNumber(const DayDate& date) {
    // Years are counted from March so the leap day ends the year; 1970-01-01 gives 0 and
    // 1969-12-31 gives -1, and the era shift keeps the division right below year 0.
    const long y = date.year - (date.month <= 2 ? 1 : 0);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long m = date.month;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DayDate dateOfDayNumber(long z) {
    // Inverse of dayNumber: 0 gives 1 January 1970.
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return {day, month, int(yoe + era * 400 + (month <= 2 ? 1 : 0))};
}

bool dayFilesInFolder(const std::string& folder, std::vector<std::string>& paths) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // Entries are chosen by name alone: a bare ".db" is skipped and the entry's type is not
        // checked here. `paths` is appended to, never cleared.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".db") == 0) names.push_back(name);
    }
    ::closedir(dir);
    // Byte order, so "~$V.db" sorts after names that start with a digit or letter.
    std::sort(names.begin(), names.end());
    // An empty folder name leaves the names bare, relative to the working directory.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : names) paths.push_back(prefix + name);
    return true;
}

bool DayRange::contains(const DayDate& date) const {
    const long d = dayNumber(date);
    return (!from || dayNumber(*from) <= d) && (!to || d <= dayNumber(*to));
}

std::vector<std::string> selectDayFiles(const std::vector<std::string>& paths, const DayRange& range,
                                        uint32_t dataVersion) {
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        const DayFileSummary s = peekDayFile(path, dataVersion);
        DayDate day;
        bool dated = false;
        if (s.layout.check == DayFileCheck::Ok) {
            day = s.layout.header.date;
            dated = true;
        } else {
            // Any check other than Ok falls back to the name's date, WrongVersion included.
            dated = dateOfDayFileName(path, day) && isCalendarDate(day);
        }
        // An undated file stays in so that the reader of the span can report it.
        if (!dated || range.contains(day)) kept.push_back(path);
    }
    return kept;
}

} // namespace relvo7
