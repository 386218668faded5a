// The fault-journal download against the relay simulator, with the journal
// set through the simulator's registers, and the report's bytes against a
// fixed expected file.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Cp1250.h"
#include "FaultJournal.h"
#include "FaultJournalThread.h"
#include "JournalTexts.h"
#include "panel/PanelTestSupport.h"
#include "ScriptedFileDialogs.h"

namespace relvo7::panel::testing {
namespace {

// 12.12.2026 09:05:03 in UTC (the tests run with TZ=UTC).
constexpr std::time_t kReportTime = 1797066303;
// Runs once during static initialization, before any test, so the C library's local-time
// conversions of kReportTime give the same fields on every machine; the flag itself is never read.
const bool kUtc = [] {
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
}();

// Returns the whole file as raw bytes, or an empty string when it cannot be opened, so a missing
// file and an empty one compare equal; callers that need the file assert it is non-empty.
std::string readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return std::string(b.constData(), size_t(b.size()));
}

// True only if the file opened for writing and every byte of text before its terminating zero was
// written; QFile's WriteOnly truncates an existing file first.
bool writeFile(const QString& path, const char* text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == qint64(std::strlen(text));
}

// RELVO7_TEST_DATA is a string-literal macro pasted before the file name; the file is compared
// byte for byte, so its encoding and CRLF line endings must stay as they are.
std::string expectedReport() { return readAll(QStringLiteral(RELVO7_TEST_DATA "/journal_expected.html")); }

TEST(JournalTexts, ValueTextFollowsTheRowDividerAndTheCtFactor) {
    struct Case {
        int code;
        uint16_t value;
        int ct;
        const char* text;
    } cases[] = {
        {0, 245, 10, "245.0 A"},      // phase over-current, external transformer
        {0, 245, 1, "24.5 A"},
        {3, 245, 10, "245 %"},        // divider 0: integer with its unit
        {1, 57, 1, "57 "},            // thermal row has no unit
        {12, 380, 10, "380 V"},       // volts never take the factor
        {15, 123, 10, "12.3 MΩ"},     // divider 10 without the factor
        {11, 7, 10, "7.0 A"},
        {0, 10000, 10, "------"},     // no value
        {34, 7, 1, "7"},              // a code without a row
    };
    // e.g. code 0 with 245 gives 24.5 A at factor 1 and 245.0 A at factor 10, so the row's divider
    // is applied, one decimal kept, then the factor; 10000 marks no value whatever the code.
    for (const Case& c : cases)
        EXPECT_EQ(journalValueText(c.code, c.value, c.ct), c.text) << "code " << c.code << " value " << c.value;
}

TEST(JournalTexts, TimeIsOperatingTimeMinusStamp) {
    struct Case {
        uint32_t total, stamp;
        const char* text;
    } cases[] = {
        {1000, 100, "15 h : 00 m"},
        {1000, 939, "01 h : 01 m"},
        {0, 0, "00 h : 00 m"},
        {6000000, 4999999, "16666 h : 41 m"},
        {6000000, 5000000, "-- h : -- m"}, // 5000000 and more: no time
        {1000, 0xFFFFFFFFu, "-- h : -- m"},
        {100, 1000, "-- h : -- m"},       // stamp after the operating time: unknown, not a wrapped number
    };
    // The time is total minus stamp in minutes, split into hours and minutes: 1000 - 939 = 61
    // gives 01 h : 01 m, and 6000000 - 4999999 = 1000001 gives 16666 h (999960 min) and 41 m.
    for (const Case& c : cases) EXPECT_EQ(journalTimeText(c.total, c.stamp), c.text) << c.total << " " << c.stamp;
    // The operating time alone, with no stamp: 1000 minutes is 16 h and 40 m.
    EXPECT_EQ(operatingTimeText(1000), "16 h : 40 m");
}

TEST(JournalTexts, DescriptionsAndEmptySlots) {
    EXPECT_EQ(journalDescription(0), "Zabezpieczenie nadprądowe fazowe");
    EXPECT_EQ(journalDescription(31), "Rozruch nie nastąpi");
    // Codes 32 to 39 still decode as entries but have no description of their own.
    EXPECT_EQ(journalDescription(32), "Nieznany kod awarii");
    EXPECT_EQ(journalDescription(39), "Nieznany kod awarii");
    // Code 40 and the all-0xFFFF slot both decode as empty (code -1), while 39 stays an entry.
    EXPECT_EQ(decodeJournalEntry({40, 1, 0, 0}, 10, 1).code, -1);
    EXPECT_EQ(decodeJournalEntry({0xFFFF, 10000, 0xFFFF, 0xFFFF}, 10, 1).code, -1);
    EXPECT_EQ(decodeJournalEntry({39, 1, 0, 0}, 10, 1).code, 39);
}

TEST(JournalTexts, ReportTextIsWindows1250) {
    EXPECT_EQ(toCp1250(u"ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ"),
              "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF");
    // A character Windows-1250 lacks is written out (Ω as "Ohm") or, failing that, replaced by
    // "?".
    EXPECT_EQ(utf8ToCp1250("12.3 MΩ"), "12.3 MOhm");
    EXPECT_EQ(utf8ToCp1250("AUЧ"), "AU?");
}

TEST(JournalReadOrder, StartsAfterThePointerAndWraps) {
    using Order = std::array<uint32_t, 5>;
    // Five entries of four registers from 243; reading starts at the entry after the pointer and
    // wraps, so pointer 2 starts at entry 3 (243 + 4 * 3 = 255).
    EXPECT_EQ(journalReadOrder(2), (Order{255, 259, 243, 247, 251}));
    EXPECT_EQ(journalReadOrder(0), (Order{247, 251, 255, 259, 243}));
    EXPECT_EQ(journalReadOrder(4), (Order{243, 247, 251, 255, 259}));
    // A pointer outside 0..4 reads from the first entry on, as pointer 4 does.
    EXPECT_EQ(journalReadOrder(7), (Order{243, 247, 251, 255, 259}));     // outside 0..4
    EXPECT_EQ(journalReadOrder(65535), (Order{243, 247, 251, 255, 259}));
}

TEST(ReportTemplate, ResourceHoldsTheTemplate) {
    const auto t = loadReportTemplate();
    ASSERT_TRUE(t);
    // The exact byte size of the resource; any edit to the template changes it and the expected
    // report.
    EXPECT_EQ(t->size(), 1837u);
    // The head declares the code page the slots' texts are written in.
    EXPECT_EQ(t->substr(0, 96), "<html>\r\n<head>\r\n"
                                "    <meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">\r\n");
    EXPECT_NE(t->find("<p>Czas awarii - jak dawno wystapila awaria: calkowity czas pracy RELVO w chwili odczytu minus "
                      "czas pracy w chwili awarii.</p>\r\n"),
              std::string::npos);
    // Marker bytes are either zero, which passes as ASCII, or 0xFF.
    for (unsigned char c : *t) EXPECT_TRUE(c < 0x80 || c == 0xFF) << "plain ASCII apart from the slot markers";
    EXPECT_EQ(t->substr(t->size() - 9), "</html>\r\n");
    // Slots 1 (twice) to 8, in order.
    std::string slotOrder;
    // Each hit is the seven-byte marker followed by one slot-number byte, so the search resumes
    // eight bytes on and the digit comes from the byte after the marker.
    for (size_t at = 0; (at = t->find(std::string("\0\0\xFF\xFF\xFF\xFF\0", 7), at)) != std::string::npos; at += 8)
        slotOrder += char('0' + (*t)[at + 7]);
    EXPECT_EQ(slotOrder, "112345678");
}

TEST(ReportTemplate, MarkersAreReplacedByteByByte) {
    const std::string m = std::string("\0\0\xFF\xFF\xFF\xFF\0", 7);
    JournalData data;
    data.version = 21;
    std::tm when{};
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a" + m + "\x05" + "b", "a21b"},
        {m + "\x09" + "x", "x"},                               // no such slot: nothing
        {m + std::string(1, '\0') + "x", "x"},                   // slot 0: nothing
        {std::string("\0\0\xFF", 3) + "A", "A"},               // a broken marker: the breaking byte stays
        {std::string("\0\0\xFF\xFF\xFF\xFF", 6), ""},          // cut short at the end
        {m, ""},
        {"plain\r\n", "plain\r\n"},
    };
    // Slot 5 is filled from data.version, giving 21; unknown slot 9 and slot 0 produce nothing; in
    // a broken marker the matched bytes vanish and the byte that broke it is kept; a marker cut
    // off at the end produces nothing.
    for (const Case& c : cases) EXPECT_EQ(fillReportTemplate(c.in, data, 1, when), c.out);
}

// The journal of the expected report, as registers at pointer 2.
void setFixedJournal(sim::RelaySimulator& sim) {
    // Pointer 2, so the download reads 255, 259, 243, 247, 251.
    sim.setRegister(147, 2);
    // Registers 98 and 99 hold the operating time as high and low word: 0 and 1000 give the 1000
    // minutes used in the byte-level test.
    sim.setRegister(98, 0);
    sim.setRegister(99, 1000);
    sim.setRegister(150, 1); // external transformer above 100 A: factor 10
    sim.setRegister(151, 200);
    // Stamps are two registers, high word first: 0x004C * 65536 + 0x4B40 = 4980736 + 19264 =
    // 5000000, which is past the last valid stamp and so shows no time.
    const uint16_t entries[5][4] = {
        {15, 123, 0, 999},           // j=0 (243), third
        {0xFFFF, 10000, 0xFFFF, 0xFFFF}, // j=1 (247), empty: left out
        {34, 7, 0, 0},               // j=2 (251), last
        {1, 10000, 0, 100},          // j=3 (255), first
        {0, 245, 0x004C, 0x4B40},    // j=4 (259), second: stamp 5000000
    };
    for (int j = 0; j < 5; ++j)
        for (int k = 0; k < 4; ++k) sim.setRegister(243 + 4 * j + k, entries[j][k]);
}

TEST(ReportTemplate, FixedJournalGivesTheExpectedBytes) {
    JournalData data;
    data.version = 55;
    data.totalMinutes = 1000;
    data.ctFactor = 10;
    // Entries in the order pointer 2 reads them (255, 259, 243, 247, 251), so this output must
    // equal what the download from setFixedJournal writes.
    data.entries[0] = decodeJournalEntry({1, 10000, 0, 100}, 1000, 10);
    data.entries[1] = decodeJournalEntry({0, 245, 0x004C, 0x4B40}, 1000, 10);
    data.entries[2] = decodeJournalEntry({15, 123, 0, 999}, 1000, 10);
    data.entries[3] = decodeJournalEntry({0xFFFF, 10000, 0xFFFF, 0xFFFF}, 1000, 10);
    data.entries[4] = decodeJournalEntry({34, 7, 0, 0}, 1000, 10);
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, giving the same fields as kReportTime converted
    // in UTC.
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 12;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 3;
    const std::string expected = expectedReport();
    ASSERT_FALSE(expected.empty());
    // The same expected file the download tests compare against, so template, decoding and filling
    // are checked here without a relay.
    EXPECT_EQ(fillReportTemplate(*loadReportTemplate(), data, 1, when), expected);
}

class FaultJournalTest : public SimPanelTest {
protected:
    // The environment takes the base fixture's link and prompt and the scripted dialogs; openFile
    // records paths instead of opening anything, and the clock is fixed so the report's time
    // matches the expected file.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        env.link = &link;
        env.prompt = &prompt;
        env.dialogs = &dialogs;
        env.openFile = [this](const QString& path) { opened.push_back(path); };
        env.clock = [] { return kReportTime; };
        // The download's own connection keeps the library's time-out as it
        // stands (100 ms in a fresh process): generous here for a loaded machine.
        link.setIoTimeout(500);
    }
    QString reportPath() const { return dir.filePath(QStringLiteral("report.html")); }
    // Reads of 217 made before any other read are dropped; a 217 read after the first kept read
    // stays in the list.
    std::vector<uint32_t> journalReads() const {
        std::vector<uint32_t> firsts;
        for (const auto& r : link.reads())
            if (r.first != 217 || !firsts.empty()) firsts.push_back(r.first);
        return firsts;
    }
    // Only reads starting at 243 or above, which are the journal entries.
    std::vector<uint32_t> entryReads() const {
        std::vector<uint32_t> firsts;
        for (const auto& r : link.reads())
            if (r.first >= 243) firsts.push_back(r.first);
        return firsts;
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        // Hidden files count too, so a leftover temporary file from a failed write shows up here.
        for (const QString& n : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) names.push_back(n.toStdString());
        return names;
    }

    QTemporaryDir dir;
    ScriptedFileDialogs dialogs;
    JournalEnvironment env;
    std::vector<QString> opened;
};

TEST_F(FaultJournalTest, OwnConnectionReadsInTheRelaysOrderAndWritesTheExpectedReport) {
    startSim();
    setFixedJournal(*sim);
    dialogs.addFileAnswer(dir.filePath(QStringLiteral("report"))); // no extension typed
    prompt.answers = {PromptYes};
    QString written;
    EXPECT_EQ(RunFaultJournal(settings, env, &written), JournalOutcome::Written);

    EXPECT_EQ(written, reportPath());
    EXPECT_EQ(readAll(reportPath()), expectedReport());
    // Identification first (217), then the download's own reads.
    EXPECT_EQ(journalReads(), (std::vector<uint32_t>{147, 217, 98, 150, 255, 259, 243, 247, 251}));
    // One open: the download's own connection serves every read.
    EXPECT_EQ(link.opens(), 1);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].request.text,
              QString::fromUtf8(text::kJournalSavedHead) + reportPath() + QString::fromUtf8(text::kJournalSavedTail));
    EXPECT_EQ(prompt.asked[0].request.buttons, unsigned(PromptYes | PromptNo));
    // PromptYes to the saved message hands the report path to openFile.
    EXPECT_EQ(opened, (std::vector<QString>{reportPath()}));
    EXPECT_EQ(JournalRunning.load(), 0);
    // The file question: default name and filter.
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].file.directory, QStringLiteral("event_relvo.html"));
    EXPECT_EQ(shown[0].file.filter, QStringLiteral("Plik w formacie HTML (*.html)"));
}

TEST_F(FaultJournalTest, PointerOutsideTheJournalStartsAtTheFirstEntry) {
    startSim();
    sim->setRegister(147, 7);
    dialogs.addFileAnswer(reportPath());
    prompt.answers = {PromptNo};
    EXPECT_EQ(RunFaultJournal(settings, env), JournalOutcome::Written);
    EXPECT_EQ(entryReads(), (std::vector<uint32_t>{243, 247, 251, 255, 259}));
    EXPECT_TRUE(opened.empty());
}

TEST_F(FaultJournalTest, CtFactorOneWhenTheTransformerIsSmall) {
    startSim();
    sim->setRegister(147, 4);
    sim->setRegister(151, 100); // not above 100
    sim->setRegister(150, 1);
    // One phase over-current entry of 245 at pointer 4, so it is read first.
    for (int k = 0; k < 4; ++k) sim->setRegister(243 + k, std::array<uint16_t, 4>{0, 245, 0, 0}[size_t(k)]);
    dialogs.addFileAnswer(reportPath());
    prompt.answers = {PromptNo};
    ASSERT_EQ(RunFaultJournal(settings, env), JournalOutcome::Written);
    // Register 151 at 100 is not above 100, so the factor stays 1 even with 150 set: 245 / 10
    // gives 24.5 A.
    EXPECT_NE(readAll(reportPath()).find("24.5 A"), std::string::npos);
}

TEST_F(FaultJournalTest, TwoFilledEntriesGiveRowsOneAndTwo) {
    startSim();
    setFixedJournal(*sim);
    // Code 40 decodes as empty, so only 259 and 251 remain filled besides the already empty 247.
    for (int reg : {243, 255}) sim->setRegister(reg, 40); // empty slots besides 247
    dialogs.addFileAnswer(reportPath());
    prompt.answers = {PromptNo};
    ASSERT_EQ(RunFaultJournal(settings, env), JournalOutcome::Written);
    const std::string report = readAll(reportPath());
    const std::string row2 = "<font color=#FFFFFF>2</font>";
    EXPECT_NE(report.find("<font color=#FFFFFF>1</font>"), std::string::npos);
    EXPECT_NE(report.find(row2), std::string::npos);
    EXPECT_EQ(report.find("<font color=#FFFFFF>3</font>"), std::string::npos);
    // The read order stays that of pointer 2; row numbers count only filled entries, so 259 is row
    // 1, 251 row 2 and there is no row 3.
    EXPECT_EQ(entryReads(), (std::vector<uint32_t>{255, 259, 243, 247, 251}));
    // Row 1 is the over-current entry (259), row 2 the unknown code (251).
    EXPECT_LT(report.find("245.0 A"), report.find("Nieznany kod awarii"));
}

// Any read the relay does not answer fails the download: no report built on
// a default operating time, factor or pointer, and none with entries missing;
// an earlier report stays as it was.
TEST_F(FaultJournalTest, AFailedReadFailsTheDownloadAndKeepsTheEarlierReport) {
    startSim();
    setFixedJournal(*sim);
    for (uint32_t reg : {147u, 98u, 150u, 255u, 251u}) { // pointer, time, factor, first and last entry
        // The earlier report is rewritten each pass, so each pass proves the file survives that
        // failure.
        ASSERT_TRUE(writeFile(reportPath(), "complete earlier report"));
        prompt.asked.clear();
        // Cleared so the last-read check sees only this pass's reads.
        link.clear();
        sim->failRegister(int(reg), 4); // the relay answers "slave device failure"
        dialogs.addFileAnswer(reportPath());
        EXPECT_EQ(RunFaultJournal(settings, env), JournalOutcome::Failed) << reg;
        // Restored before the next pass so only one register fails at a time.
        sim->failRegister(int(reg), 0);
        ASSERT_EQ(prompt.asked.size(), 1u) << reg;
        EXPECT_EQ(prompt.asked[0].request.text.toStdString(), text::kJournalFailed);
        EXPECT_EQ(readAll(reportPath()), "complete earlier report") << reg;
        EXPECT_EQ(files(), (std::vector<std::string>{"report.html"})) << reg;
        ASSERT_FALSE(link.reads().empty());
        // The download stops at the failing read, leaving later registers unread.
        EXPECT_EQ(link.reads().back().first, reg) << "nothing is read after the failed read";
        EXPECT_EQ(JournalRunning.load(), 0);
    }
}

TEST_F(FaultJournalTest, ARelaySilencedMidDownloadFailsIt) {
    startSim();
    setFixedJournal(*sim);
    int pauses = 0;
    // The download pauses between reads; the fifth pause falls after entry 255, and 5000 ms of
    // silence outlasts the 500 ms time-out.
    env.pause = [&](std::chrono::milliseconds) {
        if (++pauses == 5) sim->silenceFor(5000); // after the first entry
    };
    dialogs.addFileAnswer(reportPath());
    EXPECT_EQ(RunFaultJournal(settings, env), JournalOutcome::Failed);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].request.text.toStdString(), text::kJournalFailed);
    EXPECT_TRUE(files().empty());
    // Entry 255 answered, 259 went unanswered, and nothing came after it.
    EXPECT_EQ(entryReads(), (std::vector<uint32_t>{255, 259}));
}

TEST_F(FaultJournalTest, VersionFourteenIsRefusedWithoutAFile) {
    startSim(14);
    dialogs.addFileAnswer(reportPath());
    // Refused without a file even though a file answer is scripted.
    EXPECT_EQ(RunFaultJournal(settings, env), JournalOutcome::Refused);
    // The refusal says it all: no message about the link or the disk after it.
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].request.text.toStdString(), text::kJournalRefused);
    EXPECT_EQ(prompt.asked[0].request.icon, PromptIcon::Warning);
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(entryReads().size(), 0u);
    EXPECT_EQ(JournalRunning.load(), 0);
}

// Connected, the panel knows the version: the refusal comes before any file
// question, and nothing is read.
TEST_F(FaultJournalTest, AKnownOldRelayIsRefusedBeforeTheFileQuestion) {
    startSim(14);
    // Connected and polled once, so the panel already knows version 14 before the button's handler
    // runs.
    quietRelay();
    connect();
    ASSERT_TRUE(waitCycles(1));
    // Cleared so only the download's own reads could remain.
    link.clear();
    dialogs.addFileAnswer(reportPath());
    EXPECT_EQ(RunFaultJournal(settings, env), JournalOutcome::Refused);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].request.text.toStdString(), text::kJournalRefused);
    EXPECT_EQ(link.readsOf(147), 0u);
    EXPECT_TRUE(files().empty());
}

// "report" typed while report.html exists: the name written is report.html,
// and that file is asked about before anything is read.
TEST_F(FaultJournalTest, ANameTypedWithoutExtensionAsksBeforeReplacingTheReport) {
    startSim();
    ASSERT_TRUE(writeFile(reportPath(), "old report"));
    dialogs.addFileAnswer(dir.filePath(QStringLiteral("report")));
    // Declining to replace shows the file dialog again; the script has no second answer, so it is
    // cancelled.
    prompt.answers = {PromptNo}; // keep it; the dialog shown again is cancelled
    EXPECT_EQ(RunFaultJournal(settings, env), JournalOutcome::Cancelled);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_TRUE(prompt.asked[0].request.text.contains(reportPath()));
    EXPECT_EQ(readAll(reportPath()), "old report");
    // The replace question comes before any connection, so nothing is read.
    EXPECT_TRUE(link.reads().empty());
}

TEST_F(FaultJournalTest, CancelledFileQuestionReadsNothing) {
    startSim();
    EXPECT_EQ(RunFaultJournal(settings, env), JournalOutcome::Cancelled); // the script has no answer: cancel
    EXPECT_TRUE(link.reads().empty());
    EXPECT_EQ(link.opens(), 0);
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_EQ(JournalRunning.load(), 0);
}

TEST_F(FaultJournalTest, NoRelayGivesTheFailureMessageAndNoFile) {
    startSim();
    // Destroying the simulator closes its port, so every connection attempt fails.
    sim.reset(); // nobody listens on the port any more
    // One retry keeps the failed attempts few.
    settings.nRetries = 1;
    dialogs.addFileAnswer(reportPath());
    EXPECT_EQ(RunFaultJournal(settings, env), JournalOutcome::Failed);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].request.text.toStdString(), text::kJournalFailed);
    EXPECT_TRUE(files().empty());
}

TEST_F(FaultJournalTest, FileThatCannotBeCreatedIsReportedAsAFailure) {
    startSim();
    // The folder does not exist, so the report cannot be created.
    dialogs.addFileAnswer(dir.filePath(QStringLiteral("missing/report.html")));
    EXPECT_EQ(RunFaultJournal(settings, env), JournalOutcome::Failed);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].request.text.toStdString(), text::kJournalFailed);
    EXPECT_TRUE(opened.empty());
}

TEST_F(FaultJournalTest, FailedWriteLeavesTheOldFileWholeAndNoPartialFile) {
    startSim();
    ASSERT_TRUE(writeFile(reportPath(), "old report"));
    dialogs.addFileAnswer(reportPath());
    // Files of this process may not grow beyond 100 bytes while the report is written.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    const JournalOutcome outcome = RunFaultJournal(settings, env);
    // The limit is restored before any expectation, so a failure here cannot leave it for later
    // tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(outcome, JournalOutcome::Failed);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].request.text.toStdString(), text::kJournalFailed);
    EXPECT_EQ(readAll(reportPath()), "old report");
    // A failed write leaves no temporary or partial file beside the old one.
    EXPECT_EQ(files(), (std::vector<std::string>{"report.html"}));
}

TEST_F(FaultJournalTest, WhilePollingTheDownloadUsesThePanelsConnection) {
    startSim();
    quietRelay();
    setFixedJournal(*sim);
    connect();
    // Two polling cycles done, so the panel's connection is open and in use.
    ASSERT_TRUE(waitCycles(2));
    const int opensBefore = link.opens();
    link.clear();
    dialogs.addFileAnswer(reportPath());
    prompt.answers = {PromptNo};
    EXPECT_EQ(RunFaultJournal(settings, env), JournalOutcome::Written);
    // No new open: the download borrows the polling connection.
    EXPECT_EQ(link.opens(), opensBefore);
    EXPECT_EQ(entryReads(), (std::vector<uint32_t>{255, 259, 243, 247, 251}));
    EXPECT_EQ(readAll(reportPath()), expectedReport());
    EXPECT_TRUE(engine().connected());
    const uint64_t cycles = engine().polling().cycles.load();
    // Polling keeps counting cycles after the download.
    EXPECT_TRUE(waitCycles(cycles + 2)); // polling goes on
}

TEST_F(FaultJournalTest, ThreadRunsOneDownloadAtATime) {
    startSim();
    setFixedJournal(*sim);
    dialogs.addFileAnswer(reportPath());
    prompt.answers = {PromptNo};
    env.prompt = &prompt;
    {
        FaultJournalThread thread(env);
        ASSERT_TRUE(thread.start(settings));
        // While a download runs, start refuses and returns false.
        EXPECT_FALSE(thread.start(settings)); // a press while it runs is ignored
        // Waits at most 2000 * 5 ms = 10 s for the thread to finish.
        for (int i = 0; i < 2000 && thread.active(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(thread.active());
        EXPECT_EQ(thread.lastOutcome(), JournalOutcome::Written);
        EXPECT_EQ(JournalRunning.load(), 0);
    }
    // The report is still whole after the thread object is destroyed.
    EXPECT_EQ(readAll(reportPath()), expectedReport());
}

TEST_F(FaultJournalTest, ClearingTheFlagStopsTheDownloadWithoutAFile) {
    startSim();
    dialogs.addFileAnswer(reportPath());
    std::atomic<int> pauses{0};
    env.pause = [&](std::chrono::milliseconds) {
        // The second pause clears the shared flag, as a closing panel does; the download sees it
        // and stops.
        if (++pauses == 2) JournalRunning.store(0); // the panel closes mid-download
    };
    FaultJournalThread thread(env);
    ASSERT_TRUE(thread.start(settings));
    thread.stop();
    // A stopped download shows no message and leaves no file.
    EXPECT_EQ(thread.lastOutcome(), JournalOutcome::Stopped);
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_TRUE(files().empty());
    EXPECT_LE(entryReads().size(), 0u);
}

} // namespace
} // namespace relvo7::panel::testing
