// db export: day files to one spreadsheet (.xls, .xlsx) or CSV, chosen by the
// extension of --out: one file, several, or a span (FOLDER with --from and
// --to), written in time order as continuous rows. Exit status as db info
// (1 unreadable, 3 corrupt, 4 another data version) when nothing could be
// exported; 1 when the output cannot be written; 5 when it was written but
// left data out (a day file it could not read, records after a damaged block),
// each named on standard error. The output is written beside its name and
// renamed when whole, so an existing file stays until the new one is complete.
#include <iostream>

#include "DayFileArgs.h"
#include "DayFileExport.h"
#include "DayFileText.h"
#include "Verb.h"
#include "relvo7link.h"

namespace relvo7::cli {
namespace {

constexpr const char* kVerb = "relvo7ctl db export: ";

// What the export did not take over, file by file, on standard error.
void reportFiles(const ExportOutcome& o) {
    for (const ExportedDayFile& f : o.files) {
        if (f.check != DayFileCheck::Ok) {
            std::cerr << kVerb << f.path << ": " << describe(f.check) << ": left out\n";
            continue;
        }
        if (f.nameDisagrees)
            std::cerr << kVerb << f.path << ": its name says " << dayDateText(f.nameDate) << ", its header "
                      << dayDateText(f.date) << "; its rows carry the header's date\n";
        if (f.recordsLeftOut > 0)
            std::cerr << kVerb << f.path << ": " << f.recordsLeftOut << " records (" << f.bytesLeftOut
                      << " bytes) after record " << f.rows << " left out: they follow a damaged block and are "
                      << "not read as data\n";
        else if (f.bytesLeftOut > 0)
            std::cerr << kVerb << f.path << ": " << f.bytesLeftOut
                      << " trailing bytes after the last record ignored (a partial record)\n";
    }
}

int runDbExport(const Args& args) {
    const auto out = args.value("--out");
    if (!out || out->empty()) throw UsageError("db export needs --out OUT.xls|.xlsx|.csv");
    const DayFileArgs span = dayFileArgs(args, "db export", dll_nVerDll);
    if (span.paths.empty()) {
        std::cerr << kVerb << "no day files " << (span.range.from || span.range.to ? rangeText(span.range) : "")
                  << (span.range.from || span.range.to ? " " : "") << "in " << args.positional()[0]
                  << (args.positional().size() > 1 ? " ..." : "") << "\n";
        return ExitFailure;
    }
    ExportJob job(span.paths, *out, sheetFormatForPath(*out), measureExportColumns(), dll_nVerDll);
    job.run();
    const ExportOutcome& o = job.outcome();
    using Status = ExportOutcome::Status;
    switch (o.status) {
    case Status::Done: {
        reportFiles(o);
        std::cout << "written: " << *out << "\nrows:    " << o.rows << "\nsheets:  " << o.sheets << "\n";
        if (o.files.size() > 1) std::cout << "files:   " << o.files.size() << "\n";
        if (!o.leftOutData()) return ExitOk;
        std::cout << "left out: " << o.filesLeftOut() << " files, " << o.recordsLeftOut()
                  << " records after damaged blocks\n";
        return DayFileExitLeftOut;
    }
    case Status::DayFileUnreadable:
    case Status::DayFileDamaged:
        if (o.files.size() > 1) reportFiles(o);
        else if (o.status == Status::DayFileUnreadable)
            std::cerr << kVerb << span.paths[0] << " cannot be opened\n";
        else
            std::cerr << kVerb << span.paths[0] << ": " << describe(o.check) << "\n";
        if (o.files.size() > 1) std::cerr << kVerb << "none of the day files can be exported\n";
        return exitCodeFor(o.check);
    case Status::CannotCreate:
        std::cerr << kVerb << "cannot create " << *out << ": " << o.error.source << ": " << o.error.description << "\n";
        return ExitFailure;
    case Status::CannotAddRow:
        std::cerr << kVerb << "writing " << *out << " failed after " << o.rows << " rows: " << o.error.source << ": "
                  << o.error.description << " (nothing written under that name)\n";
        return ExitFailure;
    case Status::OutOfMemory:
    case Status::Cancelled: break;
    }
    std::cerr << kVerb << "out of memory\n";
    return ExitFailure;
}

const VerbRegistrar dbExportVerb(
    {"db export", "db export FILE|FOLDER... [--from DATE] [--to DATE] --out OUT.xls|OUT.xlsx|OUT.csv",
     "day files as an Excel 97-2003 workbook (sheets of 65 536 rows), an .xlsx workbook or CSV, by the extension "
     "of --out; several files or a span of days (dates YYYY-MM-DD or DD.MM.YYYY) in time order as continuous rows "
     "(exit 3 corrupt, 4 other data version, 5 written but data left out)",
     {"--out", "--from", "--to"}, {}, false, runDbExport});

} // namespace
} // namespace relvo7::cli
