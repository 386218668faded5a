#pragma once
// The work of the spreadsheet export: one day file in, one workbook (or CSV)
// out, a row per record as it is decoded, every record included (those taken
// while disconnected too). Runs on a worker; the window reads its progress and,
// when it has finished, its outcome. The output is written beside its name and
// renamed when whole (FileReplacement). Used by the database dialog's export
// and by relvo7ctl db export.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DayFileReader.h"
#include "SheetWriter.h"

namespace relvo7 {

// The 49 measured quantities as columns: "%s, %s" of text and unit, divider.
struct ExportColumns {
    std::vector<std::string> names;
    std::vector<int32_t> dividers;
};

// The columns of the link library's measured-quantity table.
ExportColumns measureExportColumns();

// The header row: "Data", "Czas", then the 49 names.
std::vector<std::string> exportHeaderRow(const ExportColumns& columns);

struct ExportOutcome {
    enum class Status {
        Done,
        DayFileUnreadable,   // the day file cannot be opened
        DayFileDamaged,      // too short, no mark, implausible size, or another data version (see check)
        CannotCreate,        // the output file cannot be created (or is read-only)
        CannotAddRow,        // writing failed part-way: nothing is left under the name, an older file stays
        OutOfMemory,
        Cancelled,           // as a failure: nothing is left under the name, an older file stays
    };
    Status status = Status::DayFileUnreadable;
    DayFileCheck check = DayFileCheck::CannotOpen;
    std::size_t rows = 0;
    std::size_t sheets = 0;
    SheetError error;   // for CannotCreate and CannotAddRow
    std::string output; // the file chosen (empty when the save dialog was cancelled)
};

class ExportJob {
public:
    ExportJob(std::string dayFilePath, std::string outputPath, SheetFormat format, ExportColumns columns,
              uint32_t dataVersion);

    // The whole export; called once, on the worker.
    void run();

    // Read from any thread.
    std::size_t rowsDone() const { return done_.load(std::memory_order_relaxed); }
    std::size_t rowsTotal() const { return total_.load(std::memory_order_relaxed); }
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    void cancel() { cancel_.store(true, std::memory_order_relaxed); }

    // Valid once finished() holds.
    const ExportOutcome& outcome() const { return outcome_; }
    const std::string& outputPath() const { return outputPath_; }
    const std::string& dayFilePath() const { return dayFilePath_; }

private:
    ExportOutcome write();

    std::string dayFilePath_, outputPath_;
    SheetFormat format_;
    ExportColumns columns_;
    uint32_t dataVersion_;
    std::atomic<std::size_t> done_{0}, total_{0};
    std::atomic<bool> finished_{false}, cancel_{false};
    ExportOutcome outcome_;
};

} // namespace relvo7
