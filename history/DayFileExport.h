#pragma once
// The work of the spreadsheet export: one day file or a span of them in, one
// workbook (or CSV) out, a row per record as it is decoded, every readable
// record included (those taken while disconnected too). A span is written in
// time order (header date, then first sample) as continuous rows: each row
// carries its own day's date, and where a sheet is full (.xls 65 536 rows,
// .xlsx 1 048 576) the rows go on on the next sheet under the same header row.
// What the export leaves out is reported, file by file: a day file it cannot
// read at all, and the records after a damaged block (the reader's rule: what
// is not data is never read as data, so nothing after it is exported).
// Runs on a worker; the window reads its progress and, when it has finished,
// its outcome. The output is written beside its name and renamed when whole
// (FileReplacement). Used by the database dialog's export and by relvo7ctl db
// export.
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

// What the export did with one day file of the span.
struct ExportedDayFile {
    std::string path;
    DayFileCheck check = DayFileCheck::CannotOpen; // Ok: exported; otherwise left out whole
    DayDate date;                   // the header's date, which its rows carry (when the header was read)
    bool nameDisagrees = false;     // its name states another date than its header:
    DayDate nameDate;               //   this one
    std::size_t rows = 0;           // rows written from it
    std::size_t recordsLeftOut = 0; // whole records after its readable part: not exported
    std::size_t bytesLeftOut = 0;   // every byte after its readable part (those records and a partial one)

    // Left out whole, or records left out after a damaged block. A partial
    // record at the very end (a write cut short) alone is no data lost.
    bool leftOutData() const { return check != DayFileCheck::Ok || recordsLeftOut > 0; }
};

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
    // Every day file given (the same file named twice once), in the order
    // written. For Done also those left out; otherwise as far as the export came.
    std::vector<ExportedDayFile> files;

    // Something of the input is not in the output (see ExportedDayFile).
    bool leftOutData() const;
    std::size_t filesLeftOut() const;   // day files left out whole
    std::size_t recordsLeftOut() const; // records left out after damaged blocks
};

class ExportJob {
public:
    // A span of day files, in any order; a day file that cannot be read is
    // left out and reported unless none can, when the export fails as for
    // one file (DayFileUnreadable or DayFileDamaged with the weightiest check:
    // damaged, then another data version, then cannot be opened; nothing written).
    ExportJob(std::vector<std::string> dayFilePaths, std::string outputPath, SheetFormat format,
              ExportColumns columns, uint32_t dataVersion);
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
    const std::vector<std::string>& dayFilePaths() const { return dayFilePaths_; }

private:
    ExportOutcome write();

    std::vector<std::string> dayFilePaths_;
    std::string outputPath_;
    SheetFormat format_;
    ExportColumns columns_;
    uint32_t dataVersion_;
    std::atomic<std::size_t> done_{0}, total_{0};
    std::atomic<bool> finished_{false}, cancel_{false};
    ExportOutcome outcome_;
};

} // namespace relvo7
