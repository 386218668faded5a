// P5: writing a full day (86 400 records) as .xls, timed (best and median of
// five runs), with .xlsx and CSV for comparison; the .xlsx writer also against
// libxlsxwriter given the same rows (runs interleaved); then LibreOffice headless
// converting 60 000 of the same rows from CSV to .xls (below its own row limit)
// against our writer on the same rows. A timed program, not a test: the figures
// go to the closing notes. Usage: bench_export [SOFFICE]; without a LibreOffice
// program only our own figures are printed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DayFileExport.h"
#include "ExportValue.h"
#include "relvo7link.h"

namespace {

using namespace relvo7;
using Clock = std::chrono::steady_clock;

// A day file of `records` samples a second apart with values that move like a
// running motor's (currents in tenths, voltages, cosines in hundredths).
void writeDay(const std::string& path, int records) {
    // The header carries the library's version and the fixed date 10.12.2026, the same date
    // decodedRows puts in every row; one encodeRecord block per sample follows it.
    const HeaderBytes h = encodeHeader(dll_nVerDll, {10, 12, 2026});
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(h.data()), h.size());
    for (int k = 0; k < records; ++k) {
        Sample s;
        // The time of day comes from the record index: k = 3725 gives 01:02:05, and 86 400 records
        // end at 23:59:59.
        s.hour = k / 3600 % 24;
        s.minute = k / 60 % 60;
        s.second = k % 60;
        // Every thousandth record (k = 0, 1000, 2000, ...) is written without the link, so the
        // export also meets disconnected rows.
        s.connected = k % 1000 != 0;
        // Values differ per column and per second, and every seventh column (i = 0, 7, 14, ...) is
        // shifted down by 500 so negative numbers occur: i = 0, k = 0 gives -500; i = 1, k = 1
        // gives 131 + 7 = 138.
        for (int i = 0; i < kDayFileValueCount; ++i) s.values[i] = (i * 131 + k * 7) % 5000 - (i % 7 == 0 ? 500 : 0);
        const RecordBytes r = encodeRecord(s);
        f.write(reinterpret_cast<const char*>(r.data()), r.size());
    }
}

// Times the whole job (reading the day file, decoding and writing), not just the writer. Any
// outcome other than Done ends the program with 1, so a failed run never yields a figure.
double exportSeconds(const std::string& day, const std::string& out, SheetFormat format) {
    const auto t0 = Clock::now();
    ExportJob job(day, out, format, measureExportColumns(), dll_nVerDll);
    job.run();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (job.outcome().status != ExportOutcome::Status::Done) {
        std::fprintf(stderr, "export to %s failed\n", out.c_str());
        std::exit(1);
    }
    return s;
}

struct Timing {
    double best, median;
};
// Five runs to the same output path; after sorting, front is the best run and index 2 is the
// median of five.
Timing fiveRuns(const std::string& day, const std::string& out, SheetFormat format) {
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) t.push_back(exportSeconds(day, out, format));
    std::sort(t.begin(), t.end());
    return {t.front(), t[2]};
}

// The rows of a day as the export hands them to a writer, decoded once.
struct Rows {
    std::string date;
    std::vector<std::string> times;
    std::vector<double> values; // kDayFileValueCount a row
};
// Decodes once so that the writer comparison leaves out reading and decoding. Each value is scaled
// by its column's divider through displayValue, and times are zero-padded, so 1:2:5 becomes
// "01:02:05".
Rows decodedRows(const std::string& day) {
    const ExportColumns columns = measureExportColumns();
    const DayFileContents c = readDayFile(day, dll_nVerDll);
    Rows rows{"10.12.2026", {}, {}};
    for (const _tagSTRUCT_DATA& r : c.records) {
        char t[32];
        std::snprintf(t, sizeof t, "%02d:%02d:%02d", r.time.wHour, r.time.wMinute, r.time.wSecond);
        rows.times.emplace_back(t);
        for (int i = 0; i < kDayFileValueCount; ++i) rows.values.push_back(displayValue(r.values[i], columns.dividers[i]));
    }
    return rows;
}

// Both writers get identical input and are timed from create to finish. The values of row k start
// at k * kDayFileValueCount, and the loop stops at the first addRow that fails.
double writerSeconds(SheetWriter& writer, const Rows& rows, const std::string& out) {
    const auto t0 = Clock::now();
    bool ok = writer.create(out, exportHeaderRow(measureExportColumns()), rows.times.size());
    for (std::size_t k = 0; ok && k < rows.times.size(); ++k)
        ok = writer.addRow(rows.date, rows.times[k], &rows.values[k * kDayFileValueCount], kDayFileValueCount);
    // finish stands before && so it is called even when create or a row already failed; ok stays
    // false if either failed.
    ok = writer.finish() && ok;
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!ok) {
        std::fprintf(stderr, "writing %s failed: %s\n", out.c_str(), writer.error().description.c_str());
        std::exit(1);
    }
    return s;
}

// Any non-zero status from std::system ends the program, so a failed LibreOffice run never becomes
// a timing.
double runSeconds(const std::string& command) {
    const auto t0 = Clock::now();
    const int rc = std::system(command.c_str());
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (rc != 0) {
        std::fprintf(stderr, "failed (%d): %s\n", rc, command.c_str());
        std::exit(1);
    }
    return s;
}

} // namespace

namespace relvo7 {
std::unique_ptr<SheetWriter> makeLibxlsxwriterSheetWriter(); // LibxlsxwriterSheetWriter.cpp
}

int main(int argc, char** argv) {
    // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a writable array and not a
    // string literal.
    char pattern[] = "/tmp/relvo7-bench-export-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string day = dir + "/10122026.db", day60 = dir + "/60k.db";
    writeDay(day, 86400);
    // The smaller day file is used only for the LibreOffice comparison.
    writeDay(day60, 60000);

    std::printf("P5: a full day, 86 400 records x 51 columns (best / median of 5)\n");
    const Timing xls = fiveRuns(day, dir + "/day.xls", SheetFormat::Xls);
    struct stat st{};
    ::stat((dir + "/day.xls").c_str(), &st);
    // The size is in decimal megabytes (bytes / 1e6) of the file the last of the five runs left.
    std::printf("  .xls  (own BIFF8 writer)  %.3f s / %.3f s   %.1f MB, 2 sheets   goal <= 0.5 s: %s\n", xls.best,
                xls.median, st.st_size / 1e6, xls.median <= 0.5 ? "met" : "NOT MET");
    const Timing xlsx = fiveRuns(day, dir + "/day.xlsx", SheetFormat::Xlsx);
    ::stat((dir + "/day.xlsx").c_str(), &st);
    std::printf("  .xlsx (own zip writer)    %.3f s / %.3f s   %.1f MB           goal <= 1.5 s: %s\n", xlsx.best,
                xlsx.median, st.st_size / 1e6, xlsx.median <= 1.5 ? "met" : "NOT MET");
    const Timing csv = fiveRuns(day, dir + "/day.csv", SheetFormat::Csv);
    std::printf("  .csv                      %.3f s / %.3f s\n", csv.best, csv.median);

    std::printf("The .xlsx writers alone, the same decoded rows (best / median of 5, runs interleaved)\n");
    const Rows rows = decodedRows(day);
    // Each iteration runs our writer, then libxlsxwriter, so a drift in machine load falls on
    // both. Every call makes a fresh writer that lives only for that statement.
    std::vector<double> ownXlsx, libXlsx;
    for (int i = 0; i < 5; ++i) {
        ownXlsx.push_back(writerSeconds(*makeXlsxSheetWriter(), rows, dir + "/own.xlsx"));
        libXlsx.push_back(writerSeconds(*makeLibxlsxwriterSheetWriter(), rows, dir + "/lib.xlsx"));
    }
    std::sort(ownXlsx.begin(), ownXlsx.end());
    std::sort(libXlsx.begin(), libXlsx.end());
    ::stat((dir + "/lib.xlsx").c_str(), &st);
    std::printf("  own zip writer            %.3f s / %.3f s\n", ownXlsx.front(), ownXlsx[2]);
    // The ratio divides libxlsxwriter's median by ours, so a value above 1 means our writer took
    // less time.
    std::printf("  libxlsxwriter (constant memory) %.3f s / %.3f s   %.1f MB   own is %.1fx as fast\n", libXlsx.front(),
                libXlsx[2], st.st_size / 1e6, libXlsx[2] / ownXlsx[2]);

    const std::string soffice = argc > 1 ? argv[1] : "";
    // Without an executable soffice the comparison is skipped, and the temporary folder is still
    // removed before exiting with 0.
    if (soffice.empty() || ::access(soffice.c_str(), X_OK) != 0) {
        std::printf("LibreOffice comparison skipped: no soffice given (bench/export/run_p5.sh finds or installs it)\n");
        std::filesystem::remove_all(dir);
        return 0;
    }
    std::printf("Against LibreOffice headless: 60 000 rows, CSV -> .xls\n");
    // This CSV is LibreOffice's input; its export is not timed.
    exportSeconds(day60, dir + "/rows60k.csv", SheetFormat::Csv);
    const Timing own = fiveRuns(day60, dir + "/own60k.xls", SheetFormat::Xls);
    // A private user profile inside the temporary folder keeps LibreOffice apart from any existing
    // profile and is deleted with the folder.
    const std::string profile = "-env:UserInstallation=file://" + dir + "/lo-profile";
    const std::string convert = "'" + soffice + "' '" + profile +
                                "' --headless --infilter=CSV:44,34,76,1 --convert-to xls --outdir '" + dir +
                                "/lo' '" + dir + "/rows60k.csv' >/dev/null 2>&1";
    // The first start builds LibreOffice's profile: not counted.
    std::ofstream(dir + "/warm.csv") << "a,b\n1,2\n";
    runSeconds("'" + soffice + "' '" + profile + "' --headless --convert-to xls --outdir '" + dir + "/lo' '" + dir +
               "/warm.csv' >/dev/null 2>&1");
    std::vector<double> lo;
    // Three LibreOffice runs, so after sorting lo[1] is their median.
    for (int i = 0; i < 3; ++i) lo.push_back(runSeconds(convert));
    std::sort(lo.begin(), lo.end());
    // LibreOffice's median, start-up included, against our writer's median on the same 60 000
    // rows: 2.4 s against 0.12 s gives 20.0.
    const double ratio = lo[1] / own.median;
    std::printf("  own writer      %.3f s (median of 5)\n", own.median);
    std::printf("  LibreOffice     %.3f s (median of 3, warm profile, start-up included)\n", lo[1]);
    std::printf("  ratio           %.1f x faster   goal >= 10 x: %s\n", ratio, ratio >= 10 ? "met" : "NOT MET");
    std::filesystem::remove_all(dir);
    return 0;
}
