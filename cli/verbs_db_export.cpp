// db export: a day file to a spreadsheet (.xls, .xlsx) or CSV, chosen by the
// extension of --out. Same validation and exit status as db info (3 corrupt,
// 4 another data version); 1 when the output cannot be written. The output is
// written beside its name and renamed when whole, so an existing file stays
// until the new one is complete.
#include <iostream>

#include "DayFileExport.h"
#include "DayFileText.h"
#include "Verb.h"
#include "relvo7link.h"

namespace relvo7::cli {
namespace {

int runDbExport(const Args& args) {
    if (args.positional().size() != 1) throw UsageError("db export needs exactly one DAYFILE");
    const auto out = args.value("--out");
    if (!out || out->empty()) throw UsageError("db export needs --out OUT.xls|.xlsx|.csv");
    const std::string& day = args.positional()[0];
    ExportJob job(day, *out, sheetFormatForPath(*out), measureExportColumns(), dll_nVerDll);
    job.run();
    const ExportOutcome& o = job.outcome();
    using Status = ExportOutcome::Status;
    switch (o.status) {
    case Status::Done:
        std::cout << "written: " << *out << "\nrows:    " << o.rows << "\nsheets:  " << o.sheets << "\n";
        return ExitOk;
    case Status::DayFileUnreadable:
        std::cerr << "relvo7ctl db export: " << day << " cannot be opened\n";
        return DayFileExitUnreadable;
    case Status::DayFileDamaged:
        std::cerr << "relvo7ctl db export: " << day << ": " << describe(o.check) << "\n";
        return exitCodeFor(o.check);
    case Status::CannotCreate:
        std::cerr << "relvo7ctl db export: cannot create " << *out << ": " << o.error.source << ": "
                  << o.error.description << "\n";
        return ExitFailure;
    case Status::CannotAddRow:
        std::cerr << "relvo7ctl db export: writing " << *out << " failed after " << o.rows << " rows: "
                  << o.error.source << ": " << o.error.description << " (nothing written under that name)\n";
        return ExitFailure;
    case Status::OutOfMemory:
    case Status::Cancelled: break;
    }
    std::cerr << "relvo7ctl db export: out of memory\n";
    return ExitFailure;
}

const VerbRegistrar dbExportVerb({"db export", "db export DAYFILE --out OUT.xls|OUT.xlsx|OUT.csv",
                                  "a day file as an Excel 97-2003 workbook (sheets of 65 536 rows), an .xlsx "
                                  "workbook or CSV, by the extension of --out (exit 3 corrupt, 4 other data version)",
                                  {"--out"}, {}, false, runDbExport});

} // namespace
} // namespace relvo7::cli
