#pragma once
// Which day files make a span: the day files of a folder (every name ending in
// ".db", the running recording's "~$V.db" among them), files named one by one,
// and a range of dates that keeps those whose day falls within it. A file's
// day is its header's date; a file whose header cannot be read keeps the date
// of its name, and one with neither stays in, so that whoever reads the span
// says it was left out rather than losing it without a word.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DayFileFormat.h"

namespace relvo7 {

// "2026-12-10" or "10.12.2026"; false for anything else or a day not of the calendar.
bool parseDayDate(const std::string& text, DayDate& date);

// Days since 1 January 1970 (a number to count and compare days with).
long dayNumber(const DayDate& date);
DayDate dateOfDayNumber(long days);

// Paths of the day files in `folder`, sorted by name; false when the folder
// cannot be read.
bool dayFilesInFolder(const std::string& folder, std::vector<std::string>& paths);

struct DayRange {
    std::optional<DayDate> from, to; // inclusive; open where not given
    bool contains(const DayDate& date) const;
};

// The files among `paths` whose day lies in `range` (their order kept).
std::vector<std::string> selectDayFiles(const std::vector<std::string>& paths, const DayRange& range,
                                        uint32_t dataVersion);

} // namespace relvo7
