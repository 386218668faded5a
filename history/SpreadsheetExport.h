#pragma once
// Export(name) of the database dialog: the day file of the selected row becomes
// a workbook. Asks where to save (default "Table_<day file name>", .xls, .xlsx
// or CSV by the chosen name; a name typed without an extension takes that of
// the filter picked), runs the write through the ExportRunner, and
// reports through the prompt: the failure messages, or the success question
// whose Yes opens the file with the desktop's handler. Called on the window
// thread; no window of its own.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "DayFileExport.h"
#include "ExportRunner.h"

namespace relvo7 {

// "Table_10122026" for "10122026.db", "Table_10122026p1" for "10122026p1.db".
std::string defaultExportName(const std::string& dayFileName);

// The save dialog's filters: .xls first (the default), then .xlsx and CSV.
QString exportFileFilter();

// The success question, with the note on several sheets when there are.
QString exportSuccessText(std::size_t sheets);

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

private:
    void report(const ExportJob& job, const std::string& name);

    Setup setup_;
};

} // namespace relvo7
