// Export(name) of the database dialog, headless: the save dialog's proposal,
// the messages of each failure, the success question and opening the file, and
// the write on a worker whose progress the window reads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ExportTestSupport.h"
#include "ExportTexts.h"
#include "ScriptedFileDialogs.h"
#include "ScriptedPrompt.h"
#include "SpreadsheetExport.h"
#include "XlsReadBack.h"

namespace relvo7 {
namespace {

using test::ScratchFolder;

// The date written into each day file's header; the names "10122026..." used below agree with it.
const DayDate kDay{10, 12, 2026};

// Samples the job's progress from the calling thread while a worker runs it,
// as the window's timer does.
class SamplingRunner final : public ExportRunner {
public:
    // Readings of rowsDone() taken while the worker runs, plus one taken after the join, so the
    // last entry is the final count.
    std::vector<std::size_t> seen;
    std::size_t total = 0;
    // The worker captures the job by reference, and the join before returning keeps the job alive
    // for the worker's whole run. Polling every 200 µs from the calling thread reads the progress
    // concurrently, as the window's timer would.
    void run(ExportJob& job) override {
        std::thread worker([&job] { job.run(); });
        while (!job.finished()) {
            seen.push_back(job.rowsDone());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        worker.join();
        // Taken after the join because the polling loop can exit before it has read the last rows.
        seen.push_back(job.rowsDone());
        total = job.rowsTotal();
    }
};

class ExportFlow : public ::testing::Test {
protected:
    // The scripted dialogs are installed before any export runs. The destructor resets them to
    // nullptr so no later test reaches this fixture's member. The member initializers have already
    // run, so both folder paths exist here.
    ExportFlow() {
        setFileDialogs(&dialogs);
        std::filesystem::create_directory(dbFolder);
        std::filesystem::create_directory(saveFolder);
    }
    ~ExportFlow() override { setFileDialogs(nullptr); }

    // Each call builds a fresh export. openFile only records the path, and the sampling runner
    // lets a test inspect progress after the export returns.
    SpreadsheetExport make() {
        SpreadsheetExport::Setup s;
        s.databaseFolder = dbFolder;
        s.saveFolder = saveFolder;
        s.dataVersion = test::kVersion;
        s.columns = measureExportColumns();
        s.runner = &runner;
        s.openFile = [this](const std::string& p) { opened.push_back(p); };
        return SpreadsheetExport(std::move(s));
    }
    // Expects exactly one prompt. With none it returns an empty request, so the caller's field
    // checks fail instead of reading past an empty list.
    PromptRequest onlyMessage() const {
        EXPECT_EQ(prompt.shown().size(), 1);
        return prompt.shown().isEmpty() ? PromptRequest{} : prompt.shown().first();
    }

    ScratchFolder folder;
    // Both paths sit under the scratch folder. They are declared after it, so they are initialized
    // after it.
    const std::string dbFolder = folder / "relvo_db", saveFolder = folder / "out";
    ScriptedFileDialogs dialogs;
    ScriptedPrompt prompt;
    // Declared after prompt, so it is constructed after the object it refers to and destroyed
    // before it.
    ScopedPrompt scoped{prompt};
    SamplingRunner runner;
    std::vector<std::string> opened;
};

// The proposed name is "Table_" plus the stem. The format comes only from the extension of the
// last path component, in any case. "/a.csv/T" has no extension and falls to Xls.
TEST(ExportNames, DefaultNameExtensionAndFilter) {
    EXPECT_EQ(defaultExportName("10122026.db"), "Table_10122026");
    EXPECT_EQ(defaultExportName("10122026p1.db"), "Table_10122026p1");
    EXPECT_EQ(sheetFormatForPath("/a/T.XLSX"), SheetFormat::Xlsx);
    EXPECT_EQ(sheetFormatForPath("/a/T.csv"), SheetFormat::Csv);
    EXPECT_EQ(sheetFormatForPath("/a.csv/T"), SheetFormat::Xls);
    EXPECT_TRUE(exportFileFilter().startsWith(QStringLiteral("Pliki Excel (*.xls);;Skoroszyt Excel (*.xlsx);;")));
}

// One sheet gives the plain question. More sheets give the count with the Polish plural: 2 and 22
// take "arkusze", while 5 and 12 take "arkuszy".
TEST(ExportNames, SuccessTextNamesSeveralSheets) {
    EXPECT_EQ(exportSuccessText(1), QString::fromUtf8(kExportSuccessQuestion));
    const QString two = exportSuccessText(2);
    EXPECT_TRUE(two.startsWith(QStringLiteral("Zapis pliku zakończony powodzeniem.\r\nDane zajmują 2 arkusze (od Table1 do Table2)")));
    EXPECT_TRUE(two.endsWith(QStringLiteral("wierszy.\r\nCzy chcesz otworzyć ten plik?")));
    EXPECT_TRUE(exportSuccessText(5).contains(QStringLiteral("5 arkuszy")));
    EXPECT_TRUE(exportSuccessText(12).contains(QStringLiteral("12 arkuszy")));
    EXPECT_TRUE(exportSuccessText(22).contains(QStringLiteral("22 arkusze")));
}

// The answer "chosen" has no extension. The proposal's first filter is xls, so the file is written
// as chosen.xls, and the Yes answer opens it.
TEST_F(ExportFlow, ProposesTheDefaultNameWritesAndOpensOnYes) {
    test::writeDayFile(dbFolder + "/10122026p1.db", kDay, std::vector<Sample>(3000, test::sampleAt(60)));
    dialogs.addFileAnswer(QString::fromStdString(saveFolder + "/chosen"));
    prompt.addAnswer(PromptYes);
    const ExportOutcome o = make().Export("10122026p1.db");
    ASSERT_EQ(o.status, ExportOutcome::Status::Done);

    ASSERT_EQ(dialogs.shown().size(), 1);
    const auto request = dialogs.shown().first();
    EXPECT_EQ(request.kind, ScriptedFileDialogs::Kind::Save);
    // The proposal is the save folder joined with the default name and the .xls extension.
    EXPECT_EQ(request.file.directory.toStdString(), saveFolder + "/Table_10122026p1.xls");
    EXPECT_EQ(request.file.filter, exportFileFilter());

    const PromptRequest q = onlyMessage();
    EXPECT_EQ(q.caption, QStringLiteral("Baza danych RELVO-7"));
    EXPECT_EQ(q.text, QString::fromUtf8(kExportSuccessQuestion));
    EXPECT_EQ(q.icon, PromptIcon::Information);
    EXPECT_EQ(q.buttons, unsigned(PromptYes | PromptNo));
    EXPECT_EQ(opened, std::vector<std::string>{saveFolder + "/chosen.xls"});
    test::XlsReadBack book(saveFolder + "/chosen.xls");
    ASSERT_TRUE(book.ok());
    ASSERT_TRUE(book.select(0));
    // 3001 rows: one heading row plus the 3000 samples.
    EXPECT_EQ(book.rows(), 3001u);

    // The window saw the rows go by, never backwards, up to all of them.
    EXPECT_EQ(runner.total, 3000u);
    // The final reading equals the total, and the sorted check shows the count never went
    // backwards.
    EXPECT_EQ(runner.seen.back(), 3000u);
    EXPECT_TRUE(std::is_sorted(runner.seen.begin(), runner.seen.end()));
}

// The temporary recording's file name carries no date. The proposal takes 10122026 from the header
// date kDay instead.
TEST_F(ExportFlow, TheRunningRecordingIsProposedUnderItsDayFileName) {
    test::writeDayFile(dbFolder + "/" + kTempDayFileName, kDay, {test::sampleAt(1)});
    // No file answer is scripted, so the dialog returns as cancelled.
    make().Export(kTempDayFileName); // the dialog is cancelled
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().first().file.directory.toStdString(), saveFolder + "/Table_10122026.xls");
}

// No still leaves the written file in place but keeps it closed. A cancelled dialog ends the
// export with no prompt at all.
TEST_F(ExportFlow, NoLeavesTheFileClosedCancelWritesNothing) {
    test::writeDayFile(dbFolder + "/10122026.db", kDay, {test::sampleAt(1)});
    dialogs.addFileAnswer(QString::fromStdString(saveFolder + "/a.xlsx"));
    prompt.addAnswer(PromptNo);
    EXPECT_EQ(make().Export("10122026.db").status, ExportOutcome::Status::Done);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(std::filesystem::exists(saveFolder + "/a.xlsx"));

    // Clears the prompts shown so far, so the emptiness check below sees only the second export.
    prompt.clear();
    // The dialog's script is exhausted: the operator cancels.
    EXPECT_EQ(make().Export("10122026.db").status, ExportOutcome::Status::Cancelled);
    EXPECT_TRUE(prompt.shown().isEmpty());
}

// A name typed without an extension: the filter picked decides the
// extension and the format, and a file under that final name is asked about.
TEST_F(ExportFlow, ThePickedTypeDecidesAndAnExistingFinalNameIsAskedAbout) {
    // Ten samples are enough for each format to write its heading and its first bytes.
    test::writeDayFile(dbFolder + "/10122026.db", kDay, std::vector<Sample>(10, test::sampleAt(1)));
    const struct {
        const char* filter;
        const char* written;
        const char* start; // of the file's bytes
    } cases[] = {
        {kExportFilterXlsx, "/typed.xlsx", "PK\x03\x04"},
        {kExportFilterCsv, "/typed.csv", "Data,Czas,"},
        {kExportFilterXls, "/typed.xls", "\xD0\xCF\x11\xE0"},
    };
    for (const auto& c : cases) {
        prompt.clear();
        // The second argument is the filter the operator picked. It supplies the extension
        // appended to "typed".
        dialogs.addFileAnswer(QString::fromStdString(saveFolder + "/typed"), QString::fromUtf8(c.filter));
        prompt.addAnswer(PromptNo); // "open it?"
        ASSERT_EQ(make().Export("10122026.db").status, ExportOutcome::Status::Done) << c.filter;
        const std::vector<uint8_t> bytes = test::readBytes(saveFolder + c.written);
        const std::string start(c.start);
        ASSERT_GE(bytes.size(), start.size()) << c.written;
        // The file's first bytes must match the format of the picked filter, not one chosen from
        // the typed name.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + long(start.size())), start) << c.written;
        // The single prompt is the "open it?" question, because no file existed yet under the
        // final name.
        EXPECT_EQ(prompt.shown().size(), 1) << "typed.* did not exist: no question";
    }

    // typed.csv exists now: typing "typed" with CSV picked asks first; No
    // shows the dialog again (cancelled here) and the file stays.
    prompt.clear();
    // typed.csv now holds three marker bytes. The overwrite question names it, No reopens the
    // dialog, and the exhausted script cancels.
    test::writeBytes(saveFolder + "/typed.csv", {'o', 'l', 'd'});
    dialogs.addFileAnswer(QString::fromStdString(saveFolder + "/typed"), QString::fromUtf8(kExportFilterCsv));
    prompt.addAnswer(PromptNo);
    EXPECT_EQ(make().Export("10122026.db").status, ExportOutcome::Status::Cancelled);
    ASSERT_EQ(prompt.shown().size(), 1);
    // The question names the final path with the extension the filter added, not the name as
    // typed.
    EXPECT_TRUE(prompt.shown()[0].text.contains(QString::fromStdString(saveFolder + "/typed.csv")));
    EXPECT_EQ(test::readBytes(saveFolder + "/typed.csv"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// 65536 samples plus the heading row do not fit on one sheet, so the export reports two sheets and
// the text for two.
TEST_F(ExportFlow, DayOverOneSheetSaysSo) {
    test::writeDayFile(dbFolder + "/10122026.db", kDay, std::vector<Sample>(65536, test::sampleAt(1)));
    dialogs.addFileAnswer(QString::fromStdString(saveFolder + "/two.xls"));
    prompt.addAnswer(PromptNo);
    EXPECT_EQ(make().Export("10122026.db").sheets, 2u);
    EXPECT_EQ(onlyMessage().text, exportSuccessText(2));
}

// Each failing case shows exactly one OK-only message. No success question follows, and nothing is
// opened.
TEST_F(ExportFlow, EachFailureHasItsMessage) {
    struct Case {
        const char* day;
        std::vector<uint8_t> bytes; // empty: no file
        const char* output;
        QString caption, text;
        PromptIcon icon;
    };
    // Matches the case output "missing/x.xls" joined to the scratch folder. That folder is never
    // created.
    const std::string badFolder = folder / "missing";
    const QString base = QStringLiteral("Baza danych RELVO-7");
    const Case cases[] = {
        {"gone.db", {}, "x.xls", base, QStringLiteral("Nie można otworzyć pliku bazy danych."), PromptIcon::Error},
        {"short.db", {'D', 'B'}, "x.xls", QStringLiteral("Błąd"), QStringLiteral("Plik \"short.db\" jest uszkodzony."),
         PromptIcon::Warning},
        {"nomark.db", std::vector<uint8_t>(48, 0), "x.xls", QStringLiteral("Błąd"),
         QStringLiteral("Plik \"nomark.db\" jest uszkodzony."), PromptIcon::Warning},
        {"other.db", test::dayFileImage(kDay, 1, 0, test::kVersion + 1), "x.xls", QStringLiteral("Błąd"),
         QStringLiteral("Plik \"other.db\" jest uszkodzony."), PromptIcon::Warning},
        // An empty day into a folder that does not exist: the creation failure
        // is the only message, no success question follows.
        {"empty.db", test::dayFileImage(kDay, 0), "missing/x.xls", base,
         QStringLiteral("Nie można utworzyć pliku.\r\n('%1')\r\n\r\nExcel 97-2003 (BIFF8):\r\n%2")
             .arg(QString::fromStdString(badFolder + "/x.xls"), QString::fromUtf8(std::strerror(ENOENT))),
         PromptIcon::Warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        prompt.clear();
        // Empty bytes mean no file is written at all, which is the missing-file case "gone.db".
        if (!c.bytes.empty()) test::writeBytes(dbFolder + "/" + c.day, c.bytes);
        dialogs.addFileAnswer(QString::fromStdString(folder / c.output));
        make().Export(c.day);
        const PromptRequest m = onlyMessage();
        EXPECT_EQ(m.caption, c.caption);
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.icon, c.icon);
        EXPECT_EQ(m.buttons, unsigned(PromptOk));
        // The one message was answered without a scripted answer, since each case scripts none.
        EXPECT_EQ(prompt.unscripted(), 1);
    }
    EXPECT_TRUE(opened.empty());
}

// The job is cancelled before it runs. Without an older file nothing is written. With one, its
// bytes stay untouched and it is the folder's only entry.
TEST_F(ExportFlow, ACancelledJobLeavesNothingAndKeepsAnOlderFile) {
    test::writeDayFile(dbFolder + "/d.db", kDay, std::vector<Sample>(5000, test::sampleAt(1)));
    for (bool older : {false, true}) {
        if (older) test::writeBytes(saveFolder + "/c.xls", {'o', 'l', 'd'});
        ExportJob job(dbFolder + "/d.db", saveFolder + "/c.xls", SheetFormat::Xls, measureExportColumns(),
                      test::kVersion);
        job.cancel();
        ThreadExportRunner().run(job);
        ASSERT_TRUE(job.finished());
        EXPECT_EQ(job.outcome().status, ExportOutcome::Status::Cancelled);
        EXPECT_EQ(std::filesystem::exists(saveFolder + "/c.xls"), older);
        if (older) {
            EXPECT_EQ(test::readBytes(saveFolder + "/c.xls"), (std::vector<uint8_t>{'o', 'l', 'd'}));
        }
        // Counting the folder's entries shows that no partial or temporary file is left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saveFolder), {}), older ? 1 : 0);
    }
}

// A span of days from the window: proposed under its first and last readable day,
// written whole, and what it left out said in the question under a warning.
TEST_F(ExportFlow, ASpanIsProposedByItsDaysAndSaysWhatItLeftOut) {
    // The 11th holds two records, then three zeroed 208-byte records, then two records copied from
    // a second image without its 48-byte header. That makes the five records and 1040 bytes the
    // text reports from record 3.
    test::writeDayFile(dbFolder + "/12122026.db", {12, 12, 2026}, {test::sampleAt(7)});
    auto damaged = test::dayFileImage({11, 12, 2026}, 2, 100);
    damaged.resize(damaged.size() + 3 * 208, 0);
    const auto more = test::dayFileImage({11, 12, 2026}, 2, 200);
    damaged.insert(damaged.end(), more.begin() + 48, more.end());
    test::writeBytes(dbFolder + "/11122026.db", damaged);
    // Written with a different version, so this file is skipped entirely.
    test::writeBytes(dbFolder + "/09122026.db", test::dayFileImage({9, 12, 2026}, 1, 0, test::kVersion + 1));
    // The name says 01.01.2026 but the header says 10.12.2026. Its row is dated by the header,
    // which also makes the 10th the span's first day in the proposal.
    test::writeDayFile(dbFolder + "/01012026.db", {10, 12, 2026}, {test::sampleAt(5)});
    dialogs.addFileAnswer(QString::fromStdString(saveFolder + "/span.csv"));
    prompt.addAnswer(PromptNo);
    const ExportOutcome o = make().Export(std::vector<std::string>{"12122026.db", "11122026.db", "09122026.db", "01012026.db"});
    ASSERT_EQ(o.status, ExportOutcome::Status::Done);
    // Four rows: one from the 12th, the two readable records of the 11th, and one from
    // 01012026.db.
    EXPECT_EQ(o.rows, 4u);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().first().file.directory.toStdString(), saveFolder + "/Table_10122026-12122026.xls");

    const PromptRequest q = onlyMessage();
    EXPECT_EQ(q.icon, PromptIcon::Warning);
    EXPECT_EQ(q.text, QStringLiteral("Zapis pliku zakończony powodzeniem.\r\n"
                                     "Nie wszystkie dane trafiły do pliku:\r\n"
                                     "• 09122026.db: plik pominięty, zapisała go inna wersja programu.\r\n"
                                     "• 01012026.db: nazwa wskazuje dzień 01.01.2026, nagłówek 10.12.2026; "
                                     "wiersze mają datę z nagłówka.\r\n"
                                     "• 11122026.db: plik uszkodzony od rekordu nr 3; pominięto to, co dalej "
                                     "(rekordy: 5, bajty: 1040).\r\n"
                                     "Czy chcesz otworzyć ten plik?"));
    const auto bytes = test::readBytes(saveFolder + "/span.csv");
    // Five line ends: one heading line plus the four rows.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 5);
    // An outcome whose only file checked Ok has nothing left out, so the left-out text is empty.
    ExportOutcome clean;
    clean.files.push_back({});
    clean.files[0].check = DayFileCheck::Ok;
    EXPECT_TRUE(exportLeftOutText(clean).isEmpty());
}

} // namespace
} // namespace relvo7
