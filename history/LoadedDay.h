#pragma once
// The samples of the day file opened last in the database dialog, in file
// order. Opening replaces them (a file that cannot be opened leaves nothing
// loaded); following a running recording appends the whole records written
// since the last read, so the chart can show the last hour without the
// recorder stopping.
#include <cstdint>
#include <string>
#include <vector>

#include "DayFileFormat.h"
#include "LinePyramid.h"
#include "Prompt.h"

namespace relvo7::history {

enum class OpenOutcome { Loaded, CannotOpen, Corrupt };

class LoadedDay {
public:
    LoadedDay() = default;
    LoadedDay(const LoadedDay&) = delete; // the lines point at the samples
    LoadedDay& operator=(const LoadedDay&) = delete;

    // Discards the samples, then reads `path`. A short, unmarked or foreign
    // file is reported ("Plik "name" jest uszkodzony.") and loads nothing; a
    // file that cannot be opened loads nothing silently.
    OpenOutcome open(Prompt& prompt, const std::string& path, const std::string& fileName, uint32_t dataVersion);
    // Appends the records written to the opened file since it was read (the
    // file of a running recording). True when samples were added.
    bool loadNew();
    void clear();

    const std::vector<_tagSTRUCT_DATA>& samples() const { return samples_; }
    // The chart's lines of these samples (made again after every change of them).
    DayLines& lines() { return lines_; }
    bool loaded() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    const std::string& fileName() const { return fileName_; }
    const DayDate& date() const { return date_; }

private:
    std::vector<_tagSTRUCT_DATA> samples_;
    DayLines lines_;
    std::string path_, fileName_;
    DayDate date_;
    uint32_t dataVersion_ = 0;
    uint64_t identity_ = 0;
};

} // namespace relvo7::history
