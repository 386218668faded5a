// Other programs read what the export writes: the .xlsx with openpyxl (Debian's
// /usr/bin/python3) and Python's zipfile, both formats with LibreOffice
// headless where it is installed,
// and relvo7ctl db export end to end. Skipped with a note when a reader is
// missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ChildProcess.h"
#include "ExportTestSupport.h"

namespace relvo7 {
namespace {

using test::ChildProcess;
using test::ScratchFolder;

// The day of every single-day file here; the expected rows print it as 10.12.2026, so the fields
// go day, month, year.
const DayDate kDay{10, 12, 2026};

// True only when the path exists and this process may execute it, per POSIX access with X_OK.
bool executable(const std::string& p) { return ::access(p.c_str(), X_OK) == 0; }

// Tries three install paths in order and returns the first executable one; an empty string means
// none was found, which each LibreOffice test turns into a skip.
std::string findSoffice() {
    for (const char* p : {"/usr/bin/soffice", "/usr/bin/libreoffice", "/usr/lib/libreoffice/program/soffice"})
        if (executable(p)) return p;
    return {};
}

// A fixed path with no PATH lookup, so the skip notes can name exactly which interpreter is
// missing.
const std::string kPython = "/usr/bin/python3";

// The interpreter is checked first so std::system never runs a missing binary; the import's error
// output is discarded, and a zero status means the import succeeded.
bool haveOpenpyxl() {
    return executable(kPython) && std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") == 0;
}

// Runs a Python script on `file`; its output in lines (the exit status checked).
std::vector<std::string> runPython(const ScratchFolder& folder, const std::string& script, const std::string& file) {
    // The script overwrites the previous one in the folder; the temporary stream is flushed and
    // closed at the end of this statement, before the child starts.
    std::ofstream(folder / "script.py") << script;
    ChildProcess py({kPython, folder / "script.py", file});
    // EXPECT rather than ASSERT, so the lines still come back and the caller's comparison shows
    // what the script printed.
    EXPECT_EQ(py.wait(), 0) << py.text();
    return py.lines();
}

// Three samples: a current of 24.5 A, a cosine of 0.87, then one taken while
// disconnected.
std::vector<Sample> threeSamples(const ExportColumns& columns) {
    // Times of 12:00:00, 12:00:01 and 12:00:02; the third call's second argument 0 gives the
    // disconnected sample, whose values read back as integer zeros.
    std::vector<Sample> s{test::sampleAt(12 * 3600), test::sampleAt(12 * 3600 + 1), test::sampleAt(12 * 3600 + 2, 0)};
    // Raw 245 in the first value column is read back as 24.5, so that column is divided by ten.
    s[0].values[0] = 245;
    // The last value column, read back as r[50] and shown as 0.87.
    s[0].values[columns.dividers.size() - 1] = 87;
    // Read back as -1.2: the sign survives the divider.
    s[1].values[0] = -12;
    return s;
}

TEST(ExportReaders, OpenpyxlReadsTheXlsx) {
    if (!haveOpenpyxl()) GTEST_SKIP() << "Debian's /usr/bin/python3 with openpyxl (python3-openpyxl) is not installed";
    ScratchFolder folder;
    const ExportColumns columns = measureExportColumns();
    test::writeDayFile(folder / "d.db", kDay, threeSamples(columns));
    // One day file into one .xlsx; outcome() is read only after run() has returned.
    ExportJob job(folder / "d.db", folder / "d.xlsx", SheetFormat::Xlsx, columns, test::kVersion);
    job.run();
    // ASSERT so no reader runs on a file the export did not finish.
    ASSERT_EQ(job.outcome().status, ExportOutcome::Status::Done);
    const std::string script = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
print("sheets", "|".join(wb.sheetnames))
ws = wb["Table1"]
rows = list(ws.iter_rows(values_only=True))
print("rows", len(rows), len(rows[0]))
print("header", rows[0][0], rows[0][1], rows[0][2], rows[0][34], sep="|")
for r in rows[1:]:
    print("row", r[0], r[1], repr(r[2]), repr(r[50]), type(r[2]).__name__, sum(1 for v in r[2:] if v == 0), sep="|")
)";
    // 51 columns are the date, the time and 49 values. The last field counts zeros among the
    // values: the first row has two non-zero values, so 47; the second has one, so 48; the
    // disconnected row has none, so 49, and its cells come back as int, not float.
    EXPECT_EQ(runPython(folder, script, folder / "d.xlsx"), (std::vector<std::string>{
                              "sheets Table1",
                              "rows 4 51",
                              "header|Data|Czas|Wartość skuteczna prądu fazowego F1, A|Rezystancja izolacji, MΩ",
                              "row|10.12.2026|12:00:00|24.5|0.87|float|47",
                              "row|10.12.2026|12:00:01|-1.2|0|float|48",
                              "row|10.12.2026|12:00:02|0|0|int|49",
                          }));
}

// A sheet far larger than the writer's buffer: the archive's checksums and sizes
// hold (Python's zipfile checks every entry) and every row is there.
TEST(ExportReaders, TheXlsxArchiveChecksOutWithEveryRow) {
    // Only Python itself is needed here, since zipfile is in its standard library.
    if (!executable(kPython)) GTEST_SKIP() << "Debian's /usr/bin/python3 is not installed";
    ScratchFolder folder;
    // 70000 rows make the sheet far larger than any single write buffer.
    std::vector<Sample> samples(70000, test::sampleAt(5));
    // Value k goes into column k % 49, so rows differ from one another and later rows carry large
    // numbers.
    for (std::size_t k = 0; k < samples.size(); ++k) samples[k].values[k % 49] = int32_t(k);
    test::writeDayFile(folder / "d.db", kDay, samples);
    ExportJob job(folder / "d.db", folder / "d.xlsx", SheetFormat::Xlsx, measureExportColumns(), test::kVersion);
    job.run();
    ASSERT_EQ(job.outcome().status, ExportOutcome::Status::Done);
    const std::string script = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print("bad", z.testzip())
print("parts", " ".join(sorted(z.namelist())))
sheet = z.read("xl/worksheets/sheet1.xml").decode("utf-8")
print("rows", sheet.count("<row "), sheet.count("<c>"))
print("last", sheet[sheet.rfind("<row "):][:49])
)";
    // 70001 rows are 70000 samples plus the header row; 3430000 is 70000 × 49, the value cells
    // written as a bare "<c>", while dates, times and header cells carry the inlineStr attribute
    // and are not counted.
    EXPECT_EQ(runPython(folder, script, folder / "d.xlsx"), (std::vector<std::string>{
                              "bad None",
                              "parts [Content_Types].xml _rels/.rels xl/_rels/workbook.xml.rels xl/styles.xml "
                              "xl/workbook.xml xl/worksheets/sheet1.xml",
                              "rows 70001 3430000",
                              "last <row r=\"70001\"><c t=\"inlineStr\"><is><t>10.12.2026",
                          }));
}

// A span of three days as .xlsx, read back whole: every row in time order with
// its own day's date.
TEST(ExportReaders, OpenpyxlReadsASpanWhole) {
    // The same openpyxl check as the first reader test.
    if (!haveOpenpyxl()) GTEST_SKIP() << "Debian's /usr/bin/python3 with openpyxl (python3-openpyxl) is not installed";
    ScratchFolder folder;
    const ExportColumns columns = measureExportColumns();
    // Second 0 of the day, read back as 00:00:00.
    test::writeDayFile(folder / "12122026.db", {12, 12, 2026}, {test::sampleAt(0)});
    test::writeDayFile(folder / "10122026.db", {10, 12, 2026}, threeSamples(columns));
    // Second 86399, the last of the day, read back as 23:59:59.
    test::writeDayFile(folder / "11122026.db", {11, 12, 2026}, {test::sampleAt(86399)});
    // The files are given in the order 12, 10, 11; the expected rows run 10, 11, 12, so the job
    // sorts by time, not by argument order.
    ExportJob job({folder / "12122026.db", folder / "10122026.db", folder / "11122026.db"}, folder / "s.xlsx",
                  SheetFormat::Xlsx, columns, test::kVersion);
    job.run();
    ASSERT_EQ(job.outcome().status, ExportOutcome::Status::Done);
    const std::string script = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
print("sheets", "|".join(wb.sheetnames))
for ws in wb.worksheets:
    rows = list(ws.iter_rows(values_only=True))
    print(ws.title, rows[0][0], rows[0][1], rows[0][2], rows[0][34], sep="|")
    for r in rows[1:]:
        print(ws.title, r[0], r[1], r[2], r[50], len(r), sep="|")
)";
    // All five rows land on one sheet, each with the full 51 columns.
    EXPECT_EQ(runPython(folder, script, folder / "s.xlsx"), (std::vector<std::string>{
                              "sheets Table1",
                              "Table1|Data|Czas|Wartość skuteczna prądu fazowego F1, A|Rezystancja izolacji, MΩ",
                              "Table1|10.12.2026|12:00:00|24.5|0.87|51",
                              "Table1|10.12.2026|12:00:01|-1.2|0|51",
                              "Table1|10.12.2026|12:00:02|0|0|51",
                              "Table1|11.12.2026|23:59:59|0|0|51",
                              "Table1|12.12.2026|00:00:00|0|0|51",
                          }));
}

// Where an .xlsx sheet is full the rows go on on the next sheet under the same
// header row (sheets of four rows here, in place of 1 048 576); a sheet
// announced but not reached keeps its header row.
TEST(ExportReaders, OpenpyxlReadsAnXlsxGoingOnAcrossSheets) {
    if (!haveOpenpyxl()) GTEST_SKIP() << "Debian's /usr/bin/python3 with openpyxl (python3-openpyxl) is not installed";
    ScratchFolder folder;
    // Sheets of four rows including the header, so each holds three data rows.
    auto writer = makeXlsxSheetWriter(4);
    // Announces 10 rows; three per sheet needs four sheets, so Table4 is created with only its
    // header even though just 8 rows follow.
    ASSERT_TRUE(writer->create(folder / "w.xlsx", {"Data", "Czas", "x"}, 10));
    for (int k = 0; k < 8; ++k) {
        const double v = k;
        // k stays below 8, so one digit completes each time string.
        ASSERT_TRUE(writer->addRow("10.12.2026", "00:00:0" + std::to_string(k), &v, 1));
    }
    ASSERT_TRUE(writer->finish());
    // Eight rows fill three sheets, but the count follows the 10 announced rows, giving 4.
    EXPECT_EQ(writer->sheets(), 4u);
    const std::string script = R"(
import sys, openpyxl, zipfile
print("bad", zipfile.ZipFile(sys.argv[1]).testzip())
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
for ws in wb.worksheets:
    print(ws.title, *[",".join(str(c) for c in r) for r in ws.iter_rows(values_only=True)])
)";
    EXPECT_EQ(runPython(folder, script, folder / "w.xlsx"), (std::vector<std::string>{
                              "bad None",
                              "Table1 Data,Czas,x 10.12.2026,00:00:00,0 10.12.2026,00:00:01,1 10.12.2026,00:00:02,2",
                              "Table2 Data,Czas,x 10.12.2026,00:00:03,3 10.12.2026,00:00:04,4 10.12.2026,00:00:05,5",
                              "Table3 Data,Czas,x 10.12.2026,00:00:06,6 10.12.2026,00:00:07,7",
                              "Table4 Data,Czas,x",
                          }));
    // More rows than announced are refused.
    auto small = makeXlsxSheetWriter(4);
    // Three rows announced: three additions succeed and the fourth is refused.
    ASSERT_TRUE(small->create(folder / "s.xlsx", {"Data", "Czas", "x"}, 3));
    const double v = 1;
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(small->addRow("d", "t", &v, 1));
    EXPECT_FALSE(small->addRow("d", "t", &v, 1));
}

TEST(ExportReaders, LibreOfficeOpensTheXlsxWithEverySample) {
    const std::string soffice = findSoffice();
    if (soffice.empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    ScratchFolder folder;
    const ExportColumns columns = measureExportColumns();
    std::vector<Sample> samples = threeSamples(columns);
    // k stays below 86400, so these rows run from 00:00:00 upward after the three noon samples,
    // 70003 rows in all.
    for (int k = 0; k < 70000; ++k) samples.push_back(test::sampleAt(k % 86400));
    // Read back as -0.7 on the last row.
    samples.back().values[0] = -7;
    test::writeDayFile(folder / "d.db", kDay, samples);
    ExportJob job(folder / "d.db", folder / "d.xlsx", SheetFormat::Xlsx, columns, test::kVersion);
    job.run();
    ASSERT_EQ(job.outcome().status, ExportOutcome::Status::Done);
    // The user installation is pointed inside the scratch folder, so LibreOffice starts from a
    // fresh profile and leaves the user's own profile alone.
    ChildProcess lo({soffice, "-env:UserInstallation=file://" + (folder / "profile"), "--headless", "--convert-to",
                     "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", "--outdir",
                     folder / "csv", folder / "d.xlsx"});
    ASSERT_EQ(lo.wait(), 0) << lo.text();
    std::vector<std::string> t;
    // LibreOffice names each CSV file after the input file and the sheet.
    std::ifstream in(folder / "csv/d-Table1.csv");
    for (std::string s; std::getline(in, s);) t.push_back(s);
    // One header row plus 70003 data rows, all on one sheet.
    ASSERT_EQ(t.size(), 1u + 70003u);
    EXPECT_EQ(t[0].rfind("Data,Czas,\"Wartość skuteczna prądu fazowego F1, A\"", 0), 0u) << t[0];
    EXPECT_EQ(t[1].rfind("10.12.2026,12:00:00,24.5,", 0), 0u) << t[1];
    // ",0.87" is five characters, the end of the first data row.
    EXPECT_EQ(t[1].substr(t[1].size() - 5), ",0.87");
    EXPECT_EQ(t[2].rfind("10.12.2026,12:00:01,-1.2,", 0), 0u) << t[2];
    // The last row is sample 69999: 69999 = 19 × 3600 + 26 × 60 + 39, so 19:26:39.
    EXPECT_EQ(t.back().rfind("10.12.2026,19:26:39,-0.7,", 0), 0u) << t.back();
}

TEST(ExportReaders, LibreOfficeOpensTheXlsWithEverySample) {
    const std::string soffice = findSoffice();
    if (soffice.empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    ScratchFolder folder;
    const ExportColumns columns = measureExportColumns();
    std::vector<Sample> samples = threeSamples(columns);
    for (int k = 0; k < 70000; ++k) samples.push_back(test::sampleAt(k % 86400));
    test::writeDayFile(folder / "d.db", kDay, samples);
    ExportJob job(folder / "d.db", folder / "d.xls", SheetFormat::Xls, columns, test::kVersion);
    job.run();
    ASSERT_EQ(job.outcome().status, ExportOutcome::Status::Done);
    // LibreOffice turns each sheet into its own CSV file (sheet numbers in the name).
    ChildProcess lo({soffice, "-env:UserInstallation=file://" + (folder / "profile"), "--headless", "--convert-to",
                     "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", "--outdir",
                     folder / "csv", folder / "d.xls"});
    ASSERT_EQ(lo.wait(), 0) << lo.text();
    // A missing file gives an empty vector, which the size assertions then catch.
    auto lines = [](const std::string& path) {
        std::vector<std::string> l;
        std::ifstream in(path);
        for (std::string s; std::getline(in, s);) l.push_back(s);
        return l;
    };
    const auto t1 = lines(folder / "csv/d-Table1.csv"), t2 = lines(folder / "csv/d-Table2.csv");
    // The first .xls sheet is full at 65536 lines: the header plus 65535 data rows.
    ASSERT_EQ(t1.size(), 65536u);
    // The second sheet has its header plus the remaining 70003 − 65535 = 4468 rows.
    ASSERT_EQ(t2.size(), 1u + 70003u - 65535u);
    EXPECT_EQ(t1[0].rfind("Data,Czas,\"Wartość skuteczna prądu fazowego F1, A\"", 0), 0u) << t1[0];
    EXPECT_EQ(t1[1].rfind("10.12.2026,12:00:00,24.5,", 0), 0u) << t1[1];
    EXPECT_EQ(t1[1].substr(t1[1].size() - 5), ",0.87");
    // The rows that go on to the second sheet sit under the same header row.
    EXPECT_EQ(t2[0], t1[0]);
}

#ifdef RELVO7CTL
TEST(ExportReaders, RelvoctlDbExportReportsRowsSheetsAndExitCodes) {
    ScratchFolder folder;
    // 66000 rows overflow one .xls sheet of 65535 data rows, so the table expects two sheets there
    // and one for .xlsx and .csv.
    test::writeDayFile(folder / "d.db", kDay, std::vector<Sample>(66000, test::sampleAt(3)));
    // 60 zero bytes: a file the table expects to end with exit 3.
    test::writeBytes(folder / "bad.db", std::vector<uint8_t>(60, 0));
    // A day file whose version is one above kVersion, expected to give exit 4.
    test::writeBytes(folder / "other.db", test::dayFileImage(kDay, 1, 0, test::kVersion + 1));
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string out;
    };
    // The last case has no --out at all and is expected to exit with 2.
    const Case cases[] = {
        {{"d.db", "--out", "d.xls"}, 0, "rows:    66000\nsheets:  2\n"},
        {{"d.db", "--out", "d.xlsx"}, 0, "rows:    66000\nsheets:  1\n"},
        {{"d.db", "--out", "d.csv"}, 0, "rows:    66000\nsheets:  1\n"},
        {{"bad.db", "--out", "b.xls"}, 3, ""},
        {{"other.db", "--out", "o.xls"}, 4, ""},
        {{"missing.db", "--out", "m.xls"}, 1, ""},
        {{"d.db", "--out", "no/such/folder.xls"}, 1, ""},
        {{"d.db"}, 2, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{RELVO7CTL, "db", "export"};
        // Every argument but "--out" is joined to the scratch folder, so inputs and outputs are
        // absolute paths there.
        for (const auto& a : c.args) argv.push_back(a == "--out" ? a : folder / a);
        ChildProcess p(argv);
        EXPECT_EQ(p.wait(), c.exit) << c.args[0];
        // The report text is checked only for the cases that list one.
        if (!c.out.empty()) {
            EXPECT_NE(p.text().find(c.out), std::string::npos) << p.text();
        }
    }
    // The failed export of bad.db leaves nothing under its output name.
    EXPECT_FALSE(std::filesystem::exists(folder / "b.xls"));
}

// db export over a folder with --from and --to, and over several files: rows
// in time order, what was left out named with exit 5, the dates checked.
TEST(ExportReaders, RelvoctlDbExportTakesASpan) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "db");
    // Day d holds d samples, so the 9th to the 12th hold 9, 10, 11 and 12 rows.
    for (int day = 9; day <= 12; ++day)
        test::writeDayFile(folder / ("db/" + dayFileName({day, 12, 2026}, 0)), {day, 12, 2026},
                           std::vector<Sample>(day, test::sampleAt(60 * day)));
    // A day with ten zeroed records after its 1 000th and real ones after them.
    auto damaged = test::dayFileImage({13, 12, 2026}, 1000);
    // Ten zeroed records of 208 bytes each come after the first 1000.
    damaged.resize(damaged.size() + 10 * 208, 0);
    const auto more = test::dayFileImage({13, 12, 2026}, 500, 2000);
    // The first 48 bytes of the second image, its header, are skipped, so only its 500 records
    // follow the zeroed ones.
    damaged.insert(damaged.end(), more.begin() + 48, more.end());
    test::writeBytes(folder / "db/13122026.db", damaged);
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::vector<std::string> seen; // lines expected in the output
        std::size_t csvLines = 0;      // with the header row
    };
    const Case cases[] = {
        {{"db", "--from", "2026-12-10", "--to", "11.12.2026", "--out", "a.csv"}, 0,
         {"rows:    21", "files:   2"}, 22},
        {{"db", "--from", "2026-12-12", "--out", "b.csv"}, 5,
         {"rows:    1012", "13122026.db: 510 records (106080 bytes) after record 1000 left out",
          "left out: 0 files, 510 records after damaged blocks"}, 1013},
        {{"db/13122026.db", "--out", "c.xls"}, 5, {"rows:    1000"}},
        {{"db/12122026.db", "db/09122026.db", "--out", "d.csv"}, 0, {"rows:    21"}, 22},
        {{"db", "--to", "2026-12-09", "--out", "e.xlsx"}, 0, {"rows:    9"}},
        {{"db", "--from", "2027-01-01", "--out", "f.csv"}, 1, {"no day files from 01.01.2027 in"}},
        {{"db", "--from", "2026-12-11", "--to", "2026-12-10", "--out", "g.csv"}, 2, {}},
        {{"db", "--from", "31.02.2026", "--out", "h.csv"}, 2, {}},
    };
    for (const Case& c : cases) {
        std::string command = std::string(RELVO7CTL) + " db export";
        // Arguments starting with "db" or holding ".csv" or ".xls" (which also matches ".xlsx")
        // are made paths in the folder; dates and flags are passed as they are.
        for (const auto& a : c.args) command += " " + (a.rfind("db", 0) == 0 || a.find(".csv") != std::string::npos ||
                                                               a.find(".xls") != std::string::npos
                                                           ? folder / a
                                                           : a);
        // Standard error is joined to the output, so the left-out lines can be found in the text.
        ChildProcess p({"/bin/sh", "-c", command + " 2>&1"});
        EXPECT_EQ(p.wait(), c.exit) << command << "\n" << p.text();
        for (const auto& line : c.seen) EXPECT_NE(p.text().find(line), std::string::npos) << command << "\n" << p.text();
        // The output file is the last argument of every case.
        const std::string& out = c.args.back();
        // Zero means no line count is checked, as for .xls and .xlsx outputs and failed runs.
        if (c.csvLines > 0) {
            const auto bytes = test::readBytes(folder / out);
            EXPECT_EQ(std::size_t(std::count(bytes.begin(), bytes.end(), '\n')), c.csvLines) << out;
        }
    }
    // Continuous rows in time order, whatever order the files were named in.
    const auto d = test::readBytes(folder / "d.csv");
    const std::string text(d.begin(), d.end());
    // The 9th's rows must come before the 12th's.
    EXPECT_LT(text.find("\n09.12.2026,"), text.find("\n12.12.2026,"));
}
#endif

} // namespace
} // namespace relvo7
