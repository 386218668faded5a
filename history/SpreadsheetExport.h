#pragma once
// Export(name) of the database dialog: the day file of the selected row (or
// the day files of a span) becomes a workbook. Asks where to save (default
// "Table_<day file name>", for a span "Table_<first day>-<last day>"; .xls,
// .xlsx or CSV by the chosen name; a name typed without an extension takes
// that of the filter picked), runs the write through the ExportRunner, and
// reports through the prompt: the failure messages, or the success question
// whose Yes opens the file with the desktop's handler; when the export left
// data out (or a file's name states another day than its header) the question
// says so, file by file, under a warning icon. Called on the window thread; no
// window of its own.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DayFileExport.h"
#include "ExportRunner.h"

namespace relvo7 {

// "Table_10122026" for "10122026.db", "Table_10122026p1" for "10122026p1.db".
std::string defaultExportName(const std::string& dayFileName);

// The save dialog's filters: .xls first (the default), then .xlsx and CSV.
QString exportFileFilter();

// The success question, with the note on several sheets when there are.
QString exportSuccessText(std::size_t sheets);

// What the export left out or noticed, a line per day file after an
// introduction; empty when there is nothing to say. For the window to show
// beside the success question's own note.
QString exportLeftOutText(const ExportOutcome& outcome);

// "Table_10122026-16122026": the default name of a span's export.
std::string defaultSpanExportName(const DayDate& first, const DayDate& last);

class SpreadsheetExport {
public:
    struct Setup {
        std::string databaseFolder;                       // where the day files are
        std::string saveFolder;                           // where the save dialog opens
        uint32_t dataVersion = 0;                         // the link library's data version
        ExportColumns columns;                            // measureExportColumns()
        ExportRunner* runner = nullptr;                   // runs the write off the window thread
        std::function<void(const std::string&)> openFile; // the desktop's "open" for a file
    };

    explicit SpreadsheetExport(Setup setup);

    // Returns what happened (Cancelled also when the save dialog was cancelled).
    ExportOutcome Export(const std::string& name);
    // A span: the names of its day files in the database folder, in any
    // order (the export puts them in time order). The outcome's `files` says
    // what each gave and what was left out.
    ExportOutcome Export(const std::vector<std::string>& names);

private:
    std::string proposedName(const std::vector<std::string>& names) const;
    void report(const ExportJob& job);

    Setup setup_;
};

} // namespace relvo7
