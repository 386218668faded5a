// db info, db dump: day files of the recorder, read with the same rule as the
// database dialog. Exit status beyond 0/1/2: 3 corrupt file, 4 another data
// version. db info over a folder, several files or a span of days summarises
// each day (records, gaps, alarms) and names the days without a file; its exit
// status is then that of the worst file (3 before 4 before 1).
#include <iostream>

#include "DayFileArgs.h"
#include "DayFileText.h"
#include "TextCodec.h"
#include "Verb.h"
#include "relvo7link.h"

namespace relvo7::cli {
namespace {

const std::string& onePath(const Args& args, const char* verb) {
    if (args.positional().size() != 1) throw UsageError(std::string(verb) + " needs exactly one FILE");
    return args.positional()[0];
}

int runDbInfo(const Args& args) {
    const DayFileArgs files = dayFileArgs(args, "db info", dll_nVerDll);
    const bool oneFile = args.positional().size() == 1 && !files.anyFolder && !files.range.from && !files.range.to;
    if (oneFile) return printDayFileInfo(files.paths[0], dll_nVerDll, args.flag("--json"), std::cout, std::cerr);
    if (files.paths.empty()) {
        std::cerr << "relvo7ctl db info: no day files" << (files.range.from || files.range.to ? " " : "")
                  << rangeText(files.range) << "\n";
        return ExitFailure;
    }
    return printDayFilesInfo(files.paths, files.range.from, files.range.to, dll_nVerDll, args.flag("--json"), std::cout,
                             std::cerr);
}

int runDbDump(const Args& args) {
    const std::string& path = onePath(args, "db dump");
    std::vector<MeasureColumn> columns;
    for (const auto& row : dll_nMeasureInfo)
        columns.push_back({row.nDivider, toUtf8(row.pszCode), toUtf8(row.pszUnit)});
    return printDayFileDump(path, dll_nVerDll, columns, args.flag("--csv"), std::cout, std::cerr);
}

const VerbRegistrar dbInfoVerb({"db info", "db info FILE|FOLDER... [--from DATE] [--to DATE] [--json]",
                                "header date, record count, first and last sample and validation of a day file; "
                                "over a folder or a span a line per day (records, gaps, alarms) and the days "
                                "without a file (exit 3 corrupt, 4 other data version)",
                                {"--from", "--to"}, {}, false, runDbInfo});
const VerbRegistrar dbDumpVerb({"db dump", "db dump FILE [--csv]",
                                "the records of a day file, values in display units (tab-separated or CSV)", {},
                                {"--csv"}, false, runDbDump});

} // namespace
} // namespace relvo7::cli
