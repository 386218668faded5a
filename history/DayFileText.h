#pragma once
// Day files as text for relvo7ctl: "db info" (header, count, first and last
// sample, validation) and "db dump" (the records in display units).
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "DayFileReader.h"

namespace relvo7 {

// Exit codes of the db verbs beyond 0 (valid), 1 (cannot be read) and 2 (usage).
// db export: 5 when the output was written but left data of the input out (a
// day file it could not read, records after a damaged block).
enum DayFileExit {
    DayFileExitOk = 0,
    DayFileExitUnreadable = 1,
    DayFileExitCorrupt = 3,
    DayFileExitWrongVersion = 4,
    DayFileExitLeftOut = 5,
};
int exitCodeFor(DayFileCheck check);

// One measured quantity as a column: raw value / divider, in `unit`.
struct MeasureColumn {
    int32_t divider = 1;
    std::string code; // may be empty
    std::string unit;
};

// "12.3" for 123 / 10, "-0.05" for -5 / 100, "7" for 7 / 1.
std::string formatScaled(int32_t raw, int32_t divider);

int printDayFileInfo(const std::string& path, uint32_t dataVersion, bool json, std::ostream& out, std::ostream& err);
// db info over several files (a folder, a span): a line per day file in time
// order with records, first and last sample, interval, gaps, samples without
// the relay and alarm onsets; the days between without a readable file; totals.
// `range` (may be open) bounds the days counted as missing.
int printDayFilesInfo(const std::vector<std::string>& paths, const std::optional<DayDate>& from,
                      const std::optional<DayDate>& to, uint32_t dataVersion, bool json, std::ostream& out,
                      std::ostream& err);

int printDayFileDump(const std::string& path, uint32_t dataVersion, const std::vector<MeasureColumn>& columns, bool csv,
                     std::ostream& out, std::ostream& err);

} // namespace relvo7
