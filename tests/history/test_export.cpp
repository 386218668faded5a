// The spreadsheet export's writing: every .xls is read back with FreeXL (sheet
// names, header texts, cell types and values), CSV as text, and the values as
// a spreadsheet must show them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "DayFileExport.h"
#include "ExportTestSupport.h"
#include "ExportValue.h"
#include "FileReplacement.h"
#include "XlsReadBack.h"
#include "XlsWriter.h"

namespace relvo7 {
namespace {

using test::ScratchFolder;
using test::XlsCell;
using test::XlsReadBack;

// The date written into the header of each day file in the single-day tests; rows show it in the
// Data column as "10.12.2026".
const DayDate kDay{10, 12, 2026};

// Runs one export to completion on the calling thread and returns a copy of its outcome. The sheet
// format comes from the output path's extension through sheetFormatForPath, so the same helper
// drives .xls, .xlsx and .csv cases. Columns default to the measurement set; a test may pass its
// own.
ExportOutcome exportFile(const std::string& day, const std::string& out, ExportColumns columns = measureExportColumns()) {
    ExportJob job(day, out, sheetFormatForPath(out), std::move(columns), test::kVersion);
    job.run();
    EXPECT_TRUE(job.finished());
    return job.outcome();
}

TEST(ExportValue, DisplayValuesAsASpreadsheetShowsThem) {
    struct Case {
        int32_t raw, divider;
        double shown;
    };
    // Each case is raw / divider as a spreadsheet shows it. A zero divider leaves the raw value (7
    // / 0 gives 7). 123456789 / 10 shows 12345679 because the quotient is taken in single
    // precision.
    const Case cases[] = {
        {245, 10, 24.5},       {87, 100, 0.87},    {-5, 100, -0.05}, {0, 1, 0},
        {1234, 1000, 1.234},   {7, 0, 7},          {-1, 10, -0.1},   {999999, 100, 9999.99},
        {123456789, 10, 12345679}, // beyond single precision: the float's value, as computed
        {10, 3, 3.3333333},    // not a power of ten: the float's shortest form
    };
    for (const auto& c : cases) EXPECT_EQ(displayValue(c.raw, c.divider), c.shown) << c.raw << " / " << c.divider;
}

TEST(ExportValue, QuickPathAgreesWithTheSinglePrecisionRule) {
    // The float quotient's shortest decimal, read as a double: what the quick
    // path must give for every value it takes.
    auto rule = [](int32_t raw, int32_t divider) {
        // The quotient is formed in float, so the rule fixes the value the export must match, not
        // the exact decimal quotient.
        const float f = float(raw) / float(divider);
        char text[64];
        std::snprintf(text, sizeof text, "%.9g", double(f));
        // Tries 1 to 9 significant digits and stops at the first text that reads back as the same
        // float. For 87 / 100 the float is about 0.87000000477; "%.1g" gives "0.9", which differs,
        // and "%.2g" gives "0.87", which matches, so the double returned is 0.87 and not the
        // float's longer expansion.
        for (int digits = 1; digits <= 9; ++digits) {
            std::snprintf(text, sizeof text, "%.*g", digits, double(f));
            if (std::strtof(text, nullptr) == f) break;
        }
        return std::strtod(text, nullptr);
    };
    // Steps of 997 cover raw values from -999999 to 999997 for each decimal divider. ASSERT stops
    // at the first disagreement and reports its raw value.
    for (int32_t divider : {1, 10, 100, 1000})
        for (int32_t raw = -999999; raw < 1000000; raw += 997) ASSERT_EQ(displayValue(raw, divider), rule(raw, divider)) << raw;
    char text[32];
    // formatDisplayValue writes into the buffer and returns the length used. Whole values print
    // with no decimal point ("-3"), and fractions print in the shortest form ("0.87").
    EXPECT_EQ(std::string(text, formatDisplayValue(displayValue(87, 100), text)), "0.87");
    EXPECT_EQ(std::string(text, formatDisplayValue(displayValue(-3, 1), text)), "-3");
}

class ExportXls : public ::testing::Test {
protected:
    ScratchFolder folder;
    ExportColumns columns = measureExportColumns();
    // Index of the column whose divider is 10, as test::columnWithDivider finds it; the tests use
    // it to check a tenths value such as 245 shown as 24.5.
    const int tenths = test::columnWithDivider(columns, 10);
    // The last column; the first test asserts that its divider is 100 before relying on it.
    const int hundredths = int(columns.dividers.size()) - 1; // the phase-3 cosine
};

TEST_F(ExportXls, HeaderTextsTypesAndValuesReadBackWithFreeXL) {
    ASSERT_EQ(columns.dividers[hundredths], 100);
    std::vector<Sample> samples{test::sampleAt(8 * 3600 + 5 * 60 + 9), test::sampleAt(8 * 3600 + 5 * 60 + 10, 0)};
    // Gives every column a distinct value, negatives included: column 0 holds -600 and column 20
    // holds 140. Two columns are then overwritten with known raw values.
    for (int i = 0; i < kDayFileValueCount; ++i) samples[0].values[i] = i * 37 - 600;
    samples[0].values[tenths] = 245;
    samples[0].values[hundredths] = 87;
    // The second was taken while disconnected: the panel's block holds zeros.
    test::writeDayFile(folder / "10122026.db", kDay, samples);

    // The output name ends in .xls, so exportFile picks the binary workbook format.
    const ExportOutcome o = exportFile(folder / "10122026.db", folder / "out.xls");
    ASSERT_EQ(o.status, ExportOutcome::Status::Done);
    EXPECT_EQ(o.rows, 2u);
    EXPECT_EQ(o.sheets, 1u);

    XlsReadBack book(folder / "out.xls");
    ASSERT_TRUE(book.ok()) << book.status();
    EXPECT_EQ(book.sheetNames(), std::vector<std::string>{"Table1"});
    ASSERT_TRUE(book.select(0));
    // Three rows: the header plus the two samples. 51 columns: the Data and Czas texts, then one
    // number per value column.
    EXPECT_EQ(book.rows(), 3u);
    EXPECT_EQ(book.columns(), 51u);
    const auto header = exportHeaderRow(columns);
    for (unsigned c = 0; c < 51; ++c) {
        const XlsCell h = book.cell(0, c);
        EXPECT_EQ(h.kind, XlsCell::Text);
        EXPECT_EQ(h.text, header[c]);
    }
    EXPECT_EQ(book.cell(0, 0).text, "Data");
    EXPECT_EQ(book.cell(0, 1).text, "Czas");
    EXPECT_EQ(book.cell(0, 2).text, "Wartość skuteczna prądu fazowego F1, A");
    // Column 2 + 32 is the 33rd value column; its header carries the unit after the comma, as the
    // other headers do.
    EXPECT_EQ(book.cell(0, 2 + 32).text, "Rezystancja izolacji, MΩ");

    EXPECT_EQ(book.cell(1, 0).text, "10.12.2026");
    EXPECT_EQ(book.cell(1, 1).text, "08:05:09");
    EXPECT_EQ(book.cell(2, 1).text, "08:05:10");
    // Date and time are written as text cells, not as spreadsheet dates, so they read back exactly
    // as formatted.
    for (unsigned c = 0; c < 2; ++c) EXPECT_EQ(book.cell(1, c).kind, XlsCell::Text);
    for (int i = 0; i < kDayFileValueCount; ++i) {
        const XlsCell v = book.cell(1, unsigned(2 + i)), zero = book.cell(2, unsigned(2 + i));
        ASSERT_EQ(v.kind, XlsCell::Number) << i;
        // Each number must equal displayValue of its raw value and column divider. The writer may
        // not round or reformat it.
        EXPECT_EQ(v.number, displayValue(samples[0].values[i], columns.dividers[i])) << i;
        ASSERT_EQ(zero.kind, XlsCell::Number) << i;
        EXPECT_EQ(zero.number, 0.0) << i;
    }
    // 245 / 10 and 87 / 100, the two columns set by hand above.
    EXPECT_EQ(book.cell(1, unsigned(2 + tenths)).number, 24.5);
    EXPECT_EQ(book.cell(1, unsigned(2 + hundredths)).number, 0.87);
}

TEST_F(ExportXls, NumbersWithoutACompactFormReadBackExactly) {
    // Thousandths, values beyond 2^29 and beyond single precision take the
    // 8-byte form; runs of compact ones sit between them.
    ExportColumns mixed;
    // Thousandths, INT32_MAX, 600000000 (above 2^29 = 536870912), -2^29 itself and 10 / 3 are
    // interleaved with small values. The reader then meets changes of number form between
    // neighbouring cells.
    const int32_t dividers[] = {1000, 1, 1, 10, 100, 1, 3, 1000, 10};
    const int32_t raws[] = {1234, 600000000, 2147483647, -245, 87, -536870912, 10, 5000, 7};
    for (std::size_t i = 0; i < std::size(raws); ++i) {
        mixed.names.push_back("v" + std::to_string(i));
        mixed.dividers.push_back(dividers[i]);
    }
    Sample s = test::sampleAt(0);
    for (std::size_t i = 0; i < std::size(raws); ++i) s.values[i] = raws[i];
    test::writeDayFile(folder / "d.db", kDay, {s});
    // The nine custom columns replace the measurement set; their names v0 to v8 become the header.
    ASSERT_EQ(exportFile(folder / "d.db", folder / "mixed.xls", mixed).status, ExportOutcome::Status::Done);
    XlsReadBack book(folder / "mixed.xls");
    ASSERT_TRUE(book.ok());
    ASSERT_TRUE(book.select(0));
    for (std::size_t i = 0; i < std::size(raws); ++i)
        EXPECT_EQ(book.cell(1, unsigned(2 + i)).number, displayValue(raws[i], dividers[i])) << i;
}

// A day file with no records still yields a workbook with one sheet and only the header row; the
// outcome reports zero rows.
TEST_F(ExportXls, EmptyDayGivesTheHeaderRowOnly) {
    test::writeDayFile(folder / "e.db", kDay, {});
    const ExportOutcome o = exportFile(folder / "e.db", folder / "e.xls");
    ASSERT_EQ(o.status, ExportOutcome::Status::Done);
    EXPECT_EQ(o.rows, 0u);
    XlsReadBack book(folder / "e.xls");
    ASSERT_TRUE(book.ok());
    EXPECT_EQ(book.sheetNames(), std::vector<std::string>{"Table1"});
    ASSERT_TRUE(book.select(0));
    EXPECT_EQ(book.rows(), 1u);
    // Column 50, the last one, has an empty unit after the comma, so its header ends in ", ".
    EXPECT_EQ(book.cell(0, 50).text, "Faza 3 Cosinus fi, ");
}

TEST_F(ExportXls, DayBeyondOneSheetContinuesOnTable2WithNothingLeftOut) {
    // 70 000 samples: 65 535 under the header of Table1, 4 465 on Table2. The
    // workbook passes 7 MB, so its allocation table needs the extra index too.
    const int n = 70000;
    std::vector<Sample> samples;
    samples.reserve(n);
    for (int k = 0; k < n; ++k) {
        // 70000 is below 86400, so each record's time is simply k seconds and the last one, k =
        // 69999, is 19:26:39.
        Sample s = test::sampleAt(k % 86400);
        s.values[0] = k; // the record's number, to find it again
        samples.push_back(s);
    }
    test::writeDayFile(folder / "big.db", kDay, samples);
    const ExportOutcome o = exportFile(folder / "big.db", folder / "big.xls");
    ASSERT_EQ(o.status, ExportOutcome::Status::Done);
    EXPECT_EQ(o.rows, std::size_t(n));
    EXPECT_EQ(o.sheets, 2u);

    const auto bytes = test::readBytes(folder / "big.xls");
    // A compound file's header lists at most 109 FAT sectors. With 512-byte sectors each FAT
    // sector maps 128 sectors, so the header alone covers about 109 × 128 × 512 bytes, roughly 6.8
    // MiB. Past 7 MiB the file needs DIFAT sectors.
    ASSERT_GT(bytes.size(), 7u << 20);
    // Offset 72 of a compound file header holds the count of DIFAT sectors; only its low 16 bits
    // are read here.
    EXPECT_GT(bytes[72] | bytes[73] << 8, 0) << "DIFAT sectors";

    XlsReadBack book(folder / "big.xls");
    ASSERT_TRUE(book.ok()) << book.status();
    EXPECT_EQ(book.sheetNames(), (std::vector<std::string>{"Table1", "Table2"}));
    ASSERT_TRUE(book.select(0));
    // A sheet of this format holds 65536 rows: the header plus 65535 records (0 to 65534).
    EXPECT_EQ(book.rows(), 65536u);
    // Record 65534 held 65534 in column 0, whose divider is 10, so it shows 6553.4.
    EXPECT_EQ(book.cell(65535, 2).number, 6553.4); // record 65 534, in tenths
    ASSERT_TRUE(book.select(1));
    // The 70000 − 65535 = 4465 remaining records follow a repeated header.
    EXPECT_EQ(book.rows(), 1u + 4465u);
    EXPECT_EQ(book.cell(0, 0).text, "Data");
    EXPECT_EQ(book.cell(0, 2).text, "Wartość skuteczna prądu fazowego F1, A");
    EXPECT_EQ(book.cell(1, 2).number, 6553.5); // record 65 535 starts Table2
    EXPECT_EQ(book.cell(4465, 2).number, 6999.9); // and the last record ends it
    EXPECT_EQ(book.cell(4465, 1).text, "19:26:39");
}

TEST_F(ExportXls, FewerRowsThanAnnouncedLeaveTheLaterSheetsWithTheirHeaderMoreAreRefused) {
    XlsWriter w;
    // The last argument is the number of rows announced in advance. 70000 exceeds one sheet, so
    // the writer lays out two sheets before any row is added.
    ASSERT_TRUE(w.create(folder / "w.xls", {"Data", "Czas", "x"}, 70000));
    const std::string_view texts[2] = {"10.12.2026", "00:00:00"};
    const double v = 1.5;
    // addRow takes two text cells and one number per row.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(w.addRow(texts, 2, &v, 1));
    ASSERT_TRUE(w.finish());
    XlsReadBack book(folder / "w.xls");
    ASSERT_TRUE(book.ok());
    EXPECT_EQ(book.sheetNames().size(), 2u);
    ASSERT_TRUE(book.select(1));
    // Only 10 of the announced rows came, so the second sheet holds just its header.
    EXPECT_EQ(book.rows(), 1u);

    XlsWriter one;
    // With one row announced, a second addRow is refused and finish reports failure.
    ASSERT_TRUE(one.create(folder / "one.xls", {"Data", "Czas", "x"}, 1));
    EXPECT_TRUE(one.addRow(texts, 2, &v, 1));
    EXPECT_FALSE(one.addRow(texts, 2, &v, 1));
    EXPECT_FALSE(one.finish());
}

TEST_F(ExportXls, FailuresNameTheirCause) {
    test::writeDayFile(folder / "d.db", kDay, {test::sampleAt(1)});
    // Three bytes are too few for a day file header.
    test::writeBytes(folder / "short.db", {'D', 'B', 0});
    // dayFileImage takes the date, the record count, the first record's second and the version.
    // Here two records carry a version one above the one the export accepts.
    auto wrongVersion = test::dayFileImage(kDay, 2, 0, test::kVersion + 1);
    test::writeBytes(folder / "v.db", wrongVersion);
    using Status = ExportOutcome::Status;

    EXPECT_EQ(exportFile(folder / "missing.db", folder / "o.xls").status, Status::DayFileUnreadable);
    ExportOutcome o = exportFile(folder / "short.db", folder / "o.xls");
    EXPECT_EQ(o.status, Status::DayFileDamaged);
    EXPECT_EQ(o.check, DayFileCheck::TooShort);
    o = exportFile(folder / "v.db", folder / "o.xls");
    EXPECT_EQ(o.check, DayFileCheck::WrongVersion);
    // None of the three failed reads leaves an output file behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "o.xls"));

    // Each output format, aimed at a folder that does not exist, fails at creation with the
    // system's ENOENT text and a named source.
    for (const char* out : {"/no/such/folder/o.xls", "/no/such/folder/o.xlsx", "/no/such/folder/o.csv"}) {
        o = exportFile(folder / "d.db", out);
        EXPECT_EQ(o.status, Status::CannotCreate) << out;
        EXPECT_FALSE(o.error.source.empty());
        EXPECT_EQ(o.error.description, std::strerror(ENOENT)) << out;
    }
    // The day file itself chosen as the output: refused, the recording kept.
    const auto before = test::readBytes(folder / "d.db");
    // Naming the input as the output is refused before anything is written, so the day file's
    // bytes stay the same.
    EXPECT_EQ(exportFile(folder / "d.db", folder / "d.db").status, Status::CannotCreate);
    EXPECT_EQ(test::readBytes(folder / "d.db"), before);
}

// A file-size limit makes the writes fail part-way, as a full disk would: the
// export says so, and the file under the chosen name is the old one, whole.
TEST_F(ExportXls, AWriteThatFailsPartWayKeepsTheOldFileAndSaysSo) {
    // 20000 records give an output well past the 1 MiB limit set below, so the write fails
    // part-way.
    test::writeDayFile(folder / "d.db", kDay, std::vector<Sample>(20000, test::sampleAt(5)));
    const std::vector<uint8_t> old{'k', 'e', 'e', 'p'};
    for (const char* out : {"o.xls", "o.csv"}) {
        test::writeBytes(folder / out, old);
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // Ignoring SIGXFSZ makes a write past the limit return an error instead of ending the test
        // process. The handler and the limit are restored straight after the export, before any
        // expectation can stop the loop.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 1 << 20;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const ExportOutcome o = exportFile(folder / "d.db", folder / out);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(o.status, ExportOutcome::Status::CannotAddRow) << out;
        // Some rows were written before the failure, so the failure happens inside the row loop
        // and not at creation.
        EXPECT_GT(o.rows, 0u) << out;
        EXPECT_LT(o.rows, 20000u) << out;
        EXPECT_FALSE(o.error.description.empty()) << out;
        // The old four bytes are still under the chosen name, so a failed export never truncates
        // the target.
        EXPECT_EQ(test::readBytes(folder / out), old) << out;
    }
    // Only the input and the two old targets remain after both failures.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"d.db", "o.csv", "o.xls"})) << "no temporary file left";
}

TEST_F(ExportXls, OnlyWritableFilesAreReplaced) {
    // A directory named like a workbook must be refused and stay a directory.
    std::filesystem::create_directory(folder / "dir.xls");
    test::writeDayFile(folder / "d.db", kDay, {test::sampleAt(1)});
    // A large existing writable file may be replaced, and the result must read as a valid
    // workbook.
    test::writeBytes(folder / "old.xls", std::vector<uint8_t>(100000, 'x'));
    test::writeBytes(folder / "ro.csv", {'r', 'o'});
    ::chmod((folder / "ro.csv").c_str(), 0444);
    EXPECT_EQ(exportFile(folder / "d.db", folder / "dir.xls").status, ExportOutcome::Status::CannotCreate);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "dir.xls"));
    const ExportOutcome ro = exportFile(folder / "d.db", folder / "ro.csv");
    EXPECT_EQ(ro.status, ExportOutcome::Status::CannotCreate);
    EXPECT_EQ(ro.error.description, kReadOnlyTargetText);
    EXPECT_EQ(test::readBytes(folder / "ro.csv"), (std::vector<uint8_t>{'r', 'o'}));
    EXPECT_EQ(exportFile(folder / "d.db", folder / "old.xls").status, ExportOutcome::Status::Done);
    EXPECT_TRUE(XlsReadBack(folder / "old.xls").ok());
}

TEST_F(ExportXls, CsvHoldsTheSameRowsAsText) {
    Sample s = test::sampleAt(3600 + 2);
    s.values[tenths] = 245;
    s.values[hundredths] = -87;
    // The second sample passes 0 as its last argument, so its values are all zero, as in the first
    // workbook test.
    test::writeDayFile(folder / "c.db", kDay, {s, test::sampleAt(3603, 0)});
    ASSERT_EQ(exportFile(folder / "c.db", folder / "c.csv").status, ExportOutcome::Status::Done);
    std::ifstream in(folder / "c.csv");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u);
    // The third header is quoted because its text contains a comma.
    EXPECT_EQ(lines[0].rfind("Data,Czas,\"Wartość skuteczna prądu fazowego F1, A\",", 0), 0u) << lines[0];
    std::vector<std::string> fields;
    std::stringstream row(lines[1]);
    for (std::string f; std::getline(row, f, ',');) fields.push_back(f);
    // Splitting on every comma gives exactly 51 fields, so no data field in this row contains a
    // comma or quotes.
    ASSERT_EQ(fields.size(), 51u);
    EXPECT_EQ(fields[0], "10.12.2026");
    EXPECT_EQ(fields[1], "01:00:02");
    EXPECT_EQ(fields[2 + tenths], "24.5");
    EXPECT_EQ(fields[2 + hundredths], "-0.87");
    std::string zeros;
    for (int i = 0; i < 49; ++i) zeros += ",0";
    // 49 value columns, each zero written as "0".
    EXPECT_EQ(lines[2], "10.12.2026,01:00:03" + zeros);
}

TEST_F(ExportXls, WhatFollowsTheReadableRecordsIsNeverExported) {
    test::writeDayFile(folder / "g.db", kDay, {test::sampleAt(3600), test::sampleAt(3601)});
    auto bytes = test::readBytes(folder / "g.db");
    // 208 bytes is the record size used throughout these tests. Only byte 1 is set, to a flag
    // value the comment calls unwritten by recorders.
    std::vector<uint8_t> damaged(208, 0);
    damaged[1] = 229; // a link flag no recorder writes
    bytes.insert(bytes.end(), damaged.begin(), damaged.end());
    const auto valid = test::readBytes(folder / "g.db");
    // Copies the file's last valid record after the damaged one. Stopping at the first bad record
    // is what keeps it out.
    bytes.insert(bytes.end(), valid.end() - 208, valid.end()); // a valid-looking record after it
    test::writeBytes(folder / "g.db", bytes);
    for (const char* out : {"g.csv", "g.xls"}) {
        const ExportOutcome o = exportFile(folder / "g.db", folder / out);
        EXPECT_EQ(o.status, ExportOutcome::Status::Done) << out;
        // Both formats stop at the damaged record: two rows each.
        EXPECT_EQ(o.rows, 2u) << out;
    }
    std::ifstream in(folder / "g.csv");
    std::size_t lines = 0;
    for (std::string l; std::getline(in, l);) ++lines;
    EXPECT_EQ(lines, 3u); // the header and two rows
    // A FIFO named as the day file is refused at once, not waited on.
    ASSERT_EQ(::mkfifo((folder / "fifo.db").c_str(), 0600), 0);
    // Opening a FIFO for reading would block with no writer; the export must return with some
    // failure status instead.
    EXPECT_NE(exportFile(folder / "fifo.db", folder / "f.csv").status, ExportOutcome::Status::Done);
}

// A span of days: given out of order and one of them twice, written in time
// order as continuous rows, each carrying its own day's date, on from Table1
// to Table2 where the sheet is full (in the middle of a day).
TEST_F(ExportXls, ASpanIsWrittenInTimeOrderAsContinuousRowsAcrossSheets) {
    // Makes count samples one second apart. Column 0 carries the file's number times 100000 plus
    // the record's index, so any row can be traced back to its file and place.
    const auto day = [](int secondsFrom, int count, int number) {
        std::vector<Sample> s;
        for (int k = 0; k < count; ++k) {
            s.push_back(test::sampleAt(secondsFrom + k));
            s.back().values[0] = number * 100000 + k; // the day and the record's number, to find it again
        }
        return s;
    };
    test::writeDayFile(folder / "12122026.db", {12, 12, 2026}, day(0, 2, 3));
    test::writeDayFile(folder / "10122026.db", {10, 12, 2026}, day(3600, 33000, 1));
    test::writeDayFile(folder / "10122026p1.db", {10, 12, 2026}, day(50000, 3, 2)); // later the same day
    test::writeDayFile(folder / "11122026.db", {11, 12, 2026}, day(0, 33000, 4));
    // 12122026.db is listed twice and the order is scrambled; the job must sort by date and time
    // and read each file once.
    ExportJob job({folder / "12122026.db", folder / "10122026p1.db", folder / "11122026.db", folder / "10122026.db",
                   folder / "12122026.db"},
                  folder / "span.xls", SheetFormat::Xls, columns, test::kVersion);
    job.run();
    const ExportOutcome& o = job.outcome();
    ASSERT_EQ(o.status, ExportOutcome::Status::Done);
    // 33000 + 3 + 33000 + 2 = 66005 rows; the repeated file counts once.
    EXPECT_EQ(o.rows, 66005u);
    EXPECT_EQ(o.sheets, 2u);
    EXPECT_FALSE(o.leftOutData());
    std::vector<std::string> order;
    for (const ExportedDayFile& f : o.files) order.push_back(f.path.substr(folder.path().size() + 1) + " " +
                                                             std::to_string(f.rows));
    // Both files of 10.12 are ordered by their records' times: 3600 s comes before 50000 s.
    EXPECT_EQ(order, (std::vector<std::string>{"10122026.db 33000", "10122026p1.db 3", "11122026.db 33000",
                                               "12122026.db 2"}));
    EXPECT_EQ(job.rowsDone(), job.rowsTotal());

    XlsReadBack book(folder / "span.xls");
    ASSERT_TRUE(book.ok()) << book.status();
    EXPECT_EQ(book.sheetNames(), (std::vector<std::string>{"Table1", "Table2"}));
    ASSERT_TRUE(book.select(0));
    EXPECT_EQ(book.rows(), 65536u);
    // Column 0 has divider 10, so multiplying by 10 and rounding recovers the raw value written by
    // the day lambda.
    const auto row = [&](unsigned r) {
        return book.cell(r, 0).text + " " + book.cell(r, 1).text + " " + std::to_string(std::lround(book.cell(r, 2).number * 10));
    };
    EXPECT_EQ(row(1), "10.12.2026 01:00:00 100000");
    // Row 33000 holds record 32999 of day 1: 3600 + 32999 = 36599 s, which is 10:09:59.
    EXPECT_EQ(row(33000), "10.12.2026 10:09:59 132999");
    EXPECT_EQ(row(33001), "10.12.2026 13:53:20 200000");
    EXPECT_EQ(row(33004), "11.12.2026 00:00:00 400000");
    // Row 65535 is the 65535th record. 33003 came before day 11, so it is day 11's record 32532,
    // index 32531, at 32531 s = 09:02:11.
    EXPECT_EQ(row(65535), "11.12.2026 09:02:11 432531");
    ASSERT_TRUE(book.select(1));
    // 66005 − 65535 = 470 rows continue on Table2 after its header.
    EXPECT_EQ(book.rows(), 1u + 66005u - 65535u);
    EXPECT_EQ(book.cell(0, 0).text, "Data");
    EXPECT_EQ(row(1), "11.12.2026 09:02:12 432532");
    EXPECT_EQ(row(468), "11.12.2026 09:09:59 432999");
    // Day 12's first record follows day 11's last, still on Table2, with its own date.
    EXPECT_EQ(row(469), "12.12.2026 00:00:00 300000");
    EXPECT_EQ(row(470), "12.12.2026 00:00:01 300001");
}

// What a span leaves out is said file by file: a file refused whole, the
// records after a damaged block, a partial record at the end (no data), and
// a name that states another day than the header (the rows carry the header's).
TEST_F(ExportXls, ASpanSaysWhatItLeftOut) {
    test::writeDayFile(folder / "10122026.db", {10, 12, 2026}, {test::sampleAt(10), test::sampleAt(11)});
    // Three records, ten zeroed, then 20 valid-looking ones: 30 records after the third left out.
    auto damaged = test::dayFileImage({11, 12, 2026}, 3, 100);
    // Ten records' worth of zeros follow the three valid records.
    damaged.resize(damaged.size() + 10 * 208, 0);
    const auto more = test::dayFileImage({11, 12, 2026}, 20, 200);
    // Skips the 48-byte file header of the second image and appends only its 20 records. Those 20,
    // plus the 10 zeroed ones, are the 30 records left out.
    damaged.insert(damaged.end(), more.begin() + 48, more.end());
    test::writeBytes(folder / "11122026.db", damaged);
    auto impossible = test::dayFileImage({12, 12, 2026}, 2);
    // Bytes 16 and 17 set to 0xFF declare a 65535-byte alarm field, and the whole file is refused.
    impossible[16] = impossible[17] = 0xFF; // an alarm field of 65 535 bytes
    test::writeBytes(folder / "12122026.db", impossible);
    auto partial = test::dayFileImage({13, 12, 2026}, 2);
    // 100 stray bytes are less than one 208-byte record. They are counted as bytes left out but
    // not as data left out.
    partial.resize(partial.size() + 100, 7);
    test::writeBytes(folder / "13122026.db", partial);
    // The name says 01.01.2020 while the header says 14.12.2026; rows and ordering follow the
    // header.
    test::writeDayFile(folder / "01012020.db", {14, 12, 2026}, {test::sampleAt(5)});

    const std::vector<std::string> span{folder / "10122026.db", folder / "11122026.db", folder / "12122026.db",
                                        folder / "13122026.db", folder / "01012020.db", folder / "missing.db"};
    ExportJob job(span, folder / "s.csv", SheetFormat::Csv, columns, test::kVersion);
    job.run();
    const ExportOutcome& o = job.outcome();
    ASSERT_EQ(o.status, ExportOutcome::Status::Done);
    // 2 + 3 + 2 + 1 rows from the four readable files; missing.db and 12122026.db give none.
    EXPECT_EQ(o.rows, 2u + 3u + 2u + 1u);
    EXPECT_TRUE(o.leftOutData());
    EXPECT_EQ(o.filesLeftOut(), 2u);
    EXPECT_EQ(o.recordsLeftOut(), 30u);
    ASSERT_EQ(o.files.size(), 6u);
    struct Expected {
        std::string name;
        DayFileCheck check;
        std::size_t rows, records, bytes;
        bool leftOut, nameDisagrees;
    };
    // Files are listed in date order by header date. missing.db has no date and comes first, and
    // 01012020.db sorts as 14.12.2026, last.
    const Expected expected[] = {
        {"missing.db", DayFileCheck::CannotOpen, 0, 0, 0, true, false}, // no date: first
        {"10122026.db", DayFileCheck::Ok, 2, 0, 0, false, false},
        {"11122026.db", DayFileCheck::Ok, 3, 30, 30 * 208, true, false},
        {"12122026.db", DayFileCheck::ImpossibleFieldSizes, 0, 0, 0, true, false},
        {"13122026.db", DayFileCheck::Ok, 2, 0, 100, false, false},
        {"01012020.db", DayFileCheck::Ok, 1, 0, 0, false, true},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        const ExportedDayFile& f = o.files[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(f.path, folder / e.name);
        EXPECT_EQ(f.check, e.check);
        EXPECT_EQ(f.rows, e.rows);
        EXPECT_EQ(f.recordsLeftOut, e.records);
        EXPECT_EQ(f.bytesLeftOut, e.bytes);
        EXPECT_EQ(f.leftOutData(), e.leftOut);
        EXPECT_EQ(f.nameDisagrees, e.nameDisagrees);
    }
    EXPECT_EQ(o.files[5].nameDate, (DayDate{1, 1, 2020}));
    EXPECT_EQ(o.files[5].date, (DayDate{14, 12, 2026}));

    std::ifstream in(folder / "s.csv");
    std::vector<std::string> stamps;
    // Keeps each line up to its second comma, that is, the date and time fields.
    for (std::string l; std::getline(in, l);) stamps.push_back(l.substr(0, l.find(',', l.find(',') + 1)));
    EXPECT_EQ(stamps, (std::vector<std::string>{"Data,Czas", "10.12.2026,00:00:10", "10.12.2026,00:00:11",
                                                "11.12.2026,00:01:40", "11.12.2026,00:01:41", "11.12.2026,00:01:42",
                                                "13.12.2026,00:00:00", "13.12.2026,00:00:01", "14.12.2026,00:00:05"}));

    // When no file of the span can be read, nothing is written and the first reason is given.
    ExportJob none({folder / "12122026.db", folder / "missing.db"}, folder / "n.xls", SheetFormat::Xls, columns,
                   test::kVersion);
    none.run();
    // With no readable file, the outcome takes the first file's reason, here the impossible field
    // sizes of 12122026.db. Both files are still listed, and no workbook is created.
    EXPECT_EQ(none.outcome().status, ExportOutcome::Status::DayFileDamaged);
    EXPECT_EQ(none.outcome().check, DayFileCheck::ImpossibleFieldSizes);
    EXPECT_EQ(none.outcome().files.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(folder / "n.xls"));
}

} // namespace
} // namespace relvo7
