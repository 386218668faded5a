#pragma once
// The day files a db verb works on: FILE and FOLDER words (a folder stands for
// its day files) narrowed by --from DATE and --to DATE, dates given as
// YYYY-MM-DD or DD.MM.YYYY.
#include <string>
#include <vector>

#include "Args.h"
#include "DayFileSelection.h"

namespace relvo7::cli {

struct DayFileArgs {
    std::vector<std::string> paths; // selected, in the order given (a folder's files by name)
    DayRange range;
    bool anyFolder = false;
};

// Throws UsageError for a bad date or a range that ends before it begins; a
// folder that cannot be read is a usage error too (it names nothing to read).
DayFileArgs dayFileArgs(const Args& args, const char* verb, uint32_t dataVersion);

// "10.12.2026 to 16.12.2026", "from 10.12.2026", "up to 16.12.2026", "" for none.
std::string rangeText(const DayRange& range);

} // namespace relvo7::cli
