// The database browser's decisions: channel scales and their groups, the
// alarm history, the day-file list with its questions and deletions, and the
// loaded day that follows a running recording.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "AlarmHistory.h"
#include "BrowserFixtures.h"
#include "BrowserTexts.h"
#include "ChannelScales.h"
#include "ChartLines.h"
#include "DayFileReader.h"
#include "DatabaseList.h"
#include "LoadedDay.h"
#include "ScriptedPrompt.h"

namespace relvo7::history {
namespace {

using test::kVersion;
using test::sampleAt;
using test::ScratchFolder;

// Dividers of the 49 quantities: 10 for the first three, 1 otherwise.
const int32_t* dividers() {
    // Static so the returned pointer outlives the call; every call refills it with the same
    // values, so repeated calls agree.
    static int32_t d[kDayFileValueCount];
    for (int i = 0; i < kDayFileValueCount; ++i) d[i] = i < 3 ? 10 : 1;
    return d;
}

// Builds one sample per value at times 0, 1, 2, and so on, putting the value at the given quantity
// and leaving every other field as sampleAt makes it.
std::vector<_tagSTRUCT_DATA> samplesOf(int quantity, std::initializer_list<int32_t> values) {
    std::vector<_tagSTRUCT_DATA> out;
    int t = 0;
    for (int32_t v : values) {
        _tagSTRUCT_DATA d = sampleAt(t++);
        d.values[quantity] = v;
        out.push_back(d);
    }
    return out;
}

// The maximum leaves out a counter's idle values: tOP counts up to 600 and ttP up to 900, but tAP
// stops at 899, so 900 is already idle for it. Quantity 28 is no counter, so 5000 is kept.
TEST(ChannelScales, CountersLeaveTheirIdleRangesOut) {
    struct Case {
        int quantity;
        int32_t value;
        int32_t max;
    } cases[] = {
        // The panel's rule: waiting time 900 reads "900 s", restart delay 900 reads "Nie".
        {kQuantity_tOP, 600, 600}, {kQuantity_tOP, 601, 0},  {kQuantity_ttP, 900, 900},
        {kQuantity_ttP, 901, 0},   {kQuantity_tAP, 899, 899}, {kQuantity_tAP, 900, 0},
        {28, 5000, 5000},
    };
    // The day is {0, value, 0} on row 0 only; -1 on the other four rows means no quantity.
    for (const Case& c : cases) {
        const auto s = computeChannelScales(samplesOf(c.quantity, {0, c.value, 0}), {c.quantity, -1, -1, -1, -1},
                                            dividers());
        EXPECT_EQ(s.maxima[0], c.max) << c.quantity << " = " << c.value;
    }
}

// Quantities 0 and 2 are in one scale group (see ScaleGroup below) and both have divider 10.
TEST(ChannelScales, GroupsShareMaximaButNotMinima) {
    std::vector<_tagSTRUCT_DATA> day = samplesOf(0, {120, -5, 30});
    day[0].values[2] = 450;
    day[1].values[2] = -30;
    day[2].values[10] = 77;
    // Phases 1 and 3 (a group), quantity 10 twice (no group), nothing on row 5.
    const auto s = computeChannelScales(day, {0, 2, 10, 10, -1}, dividers());
    EXPECT_EQ(s.maxima, (std::array<int32_t, 5>{450, 450, 77, 77, 0}));
    EXPECT_EQ(s.minima, (std::array<int32_t, 5>{-5, -30, 0, 0, 0}));
    EXPECT_EQ(s.divisors, (std::array<int32_t, 5>{10, 10, 1, 1, 1}));
    ASSERT_TRUE(s.maxFields);
    // maxFields hold each row's own maximum divided by its divisor, taken before the group is
    // shared: 120 / 10 = 12, 450 / 10 = 45, 77 / 1 = 77.
    EXPECT_EQ(*s.maxFields, (std::array<float, 5>{12.0f, 45.0f, 77.0f, 77.0f, 0.0f})); // before sharing
}

TEST(ChannelScales, NineGroupsAndNoSamples) {
    // A nonzero ScaleGroup puts a quantity in a group; 0 means it is scaled alone.
    const int inGroup[] = {0, 2, 4, 6, 7, 9, 14, 16, 17, 19, 37, 39, 40, 42, 43, 45, 46, 48};
    for (int q : inGroup) EXPECT_NE(ScaleGroup(q), 0) << q;
    for (int q : {3, 10, 13, 20, 29, 36}) EXPECT_EQ(ScaleGroup(q), 0) << q;
    EXPECT_EQ(ScaleGroup(0), ScaleGroup(2));
    EXPECT_NE(ScaleGroup(2), ScaleGroup(4));

    // With no samples every maximum is 0 and maxFields stays empty.
    const auto s = computeChannelScales({}, {0, 1, 2, 3, 4}, dividers());
    EXPECT_EQ(s.maxima, (std::array<int32_t, 5>{}));
    EXPECT_FALSE(s.maxFields); // the Max fields keep what they showed
}

TEST(AlarmHistory, OnsetsInTimeOrder) {
    // The second argument of sampleAt is the link and the third the alarm mask.
    const std::vector<_tagSTRUCT_DATA> day = {
        sampleAt(10, 1, 0b101), // two alarms active from the first sample
        sampleAt(11, 1, 0b101),
        sampleAt(12, 0, 0),     // a stretch without link carries no alarms
        sampleAt(13, 1, 0b001), // bit 0 again: a new onset
        sampleAt(14, 1, 0x80000001u),
    };
    const auto rows = alarmOnsets(day);
    // Traced: at 10 s bits 0 and 2 rise; at 11 s nothing new; at 12 s no link clears the mask; at
    // 13 s bit 0 rises again; at 14 s bit 0 is still set and only bit 31 rises. Rows at the same
    // time come in bit order.
    const std::vector<AlarmOnset> expected = {
        {0, "00:00:10"}, {2, "00:00:10"}, {0, "00:00:13"}, {31, "00:00:14"}};
    EXPECT_EQ(rows, expected);
}

TEST(AlarmHistory, AlarmActiveThroughoutIsListedOnce) {
    std::vector<_tagSTRUCT_DATA> day;
    // 100 samples from 3600 s with bit 7 set all along give one row at the first sample's time.
    for (int t = 3600; t < 3700; ++t) day.push_back(sampleAt(t, 1, 1u << 7));
    EXPECT_EQ(alarmOnsets(day), (std::vector<AlarmOnset>{{7, "01:00:00"}}));
    EXPECT_TRUE(alarmOnsets({}).empty());
}

TEST(AlarmHistory, HistoryTimesParseOnlyWithinTheDay) {
    struct Case {
        const char* text;
        bool ok;
        TimeOfDay t;
    } cases[] = {
        {"01:02:03", true, {1, 2, 3}}, {"23:59:59", true, {23, 59, 59}}, {"24:00:00", false, {}},
        {"12:60:00", false, {}},       {"12:00", false, {}},             {"", false, {}},
        {"-1:00:00", false, {}},       {"ab:cd:ef", false, {}},
    };
    // Only hh:mm:ss from 00:00:00 to 23:59:59 parses; an hour of 24, a minute of 60, a missing
    // field, a sign or letters give no value.
    for (const Case& c : cases) {
        const auto t = parseHistoryTime(c.text);
        EXPECT_EQ(t.has_value(), c.ok) << c.text;
        // The parsed time is compared only when one was both expected and returned.
        if (t && c.ok) {
            EXPECT_EQ(*t, c.t) << c.text;
        }
    }
}

class DatabaseListTest : public ::testing::Test {
protected:
    // Writes a day file for date with records records, the first at second first of the day; the
    // row's time shows that first record.
    void file(const std::string& name, const DayDate& date, int records, int first = 0) {
        test::writeBytes(folder / name, test::dayFileImage(date, records, first));
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const DatabaseRow& r : list.rows()) n.push_back(r.fileName);
        return n;
    }
    // Declared before list, so list is built over a folder that already exists.
    ScratchFolder folder;
    DatabaseList list{folder.path(), kVersion};
    ScriptedPrompt prompt;
};

TEST_F(DatabaseListTest, NewestDateFirstWhateverTheOrderFound) {
    // 3600 s shows as 01:00:00 and 7322 s as 02:02:02.
    file("09122026.db", {9, 12, 2026}, 3, 3600);
    file("10122026.db", {10, 12, 2026}, 1, 7322);
    file("31122025.db", {31, 12, 2025}, 1);
    file("01012026.db", {1, 1, 2026}, 0); // header only
    list.refresh(prompt, false);
    // Rows are ordered by date, year first: 31.12.2025 comes last although its name would sort
    // first as text.
    EXPECT_EQ(names(), (std::vector<std::string>{"10122026.db", "09122026.db", "01012026.db", "31122025.db"}));
    EXPECT_EQ(list.rows()[0].date, "10.12.2026");
    EXPECT_EQ(list.rows()[0].time, "02:02:02");
    EXPECT_EQ(list.rows()[1].time, "01:00:00");
    // A header-only file is 48 bytes and shows 00:00:00.
    EXPECT_EQ(list.rows()[2].time, "00:00:00"); // a 48-byte file
    EXPECT_TRUE(prompt.shown().isEmpty());
}

// The row shows the header's date, the file's own; a name stating another
// day is kept beside it for the window to say so.
TEST_F(DatabaseListTest, ARowKeepsTheDateItsNameStatesWhenThatDiffers) {
    // The name says the 11th but the header says the 10th: date comes from the header, nameDate
    // from the name, and nameDate stays empty when the two agree.
    file("11122026.db", {10, 12, 2026}, 1);
    file("09122026.db", {9, 12, 2026}, 1);
    list.refresh(prompt, false);
    ASSERT_EQ(names(), (std::vector<std::string>{"11122026.db", "09122026.db"}));
    EXPECT_EQ(list.rows()[0].date, "10.12.2026");
    EXPECT_EQ(list.rows()[0].nameDate, "11.12.2026");
    EXPECT_EQ(list.rows()[1].nameDate, "");
}

TEST_F(DatabaseListTest, CorruptAndForeignFilesAreQuestioned) {
    file("10122026.db", {10, 12, 2026}, 1);
    // One byte short of the 48-byte header.
    test::writeBytes(folder / "short.db", std::vector<uint8_t>(47, 'D'));
    auto foreign = test::dayFileImage({9, 12, 2026}, 1, 0, kVersion + 1);
    test::writeBytes(folder / "foreign.db", foreign);
    auto unmarked = test::dayFileImage({8, 12, 2026}, 1);
    unmarked[0] = 'X';
    test::writeBytes(folder / "unmarked.db", unmarked);
    // Not a .db file, so it is neither listed nor questioned.
    test::writeBytes(folder / "notes.txt", {1, 2, 3});

    // Yes to every question: the three files go.
    prompt.addAnswer(PromptYes);
    prompt.addAnswer(PromptYes);
    prompt.addAnswer(PromptYes);
    list.refresh(prompt, false);
    EXPECT_EQ(names(), (std::vector<std::string>{"10122026.db"}));
    ASSERT_EQ(prompt.shown().size(), 3);
    for (const PromptRequest& r : prompt.shown()) {
        EXPECT_EQ(r.caption, QString::fromUtf8(kCaptionError));
        EXPECT_EQ(r.defaultButton, PromptNo);
        EXPECT_EQ(r.icon, PromptIcon::Error);
        const bool isForeign = r.text.contains("foreign.db");
        // A foreign version ends with the other-version question, a short or unmarked file with
        // the corrupt question.
        EXPECT_TRUE(r.text.endsWith(QString::fromUtf8(isForeign ? kOtherVersionAsk : kCorruptAsk))) << r.text.toStdString();
    }
    EXPECT_TRUE(prompt.shown()[0].text.startsWith(QStringLiteral("Plik \"")));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"10122026.db", "notes.txt"}));
}

TEST_F(DatabaseListTest, AFifoOrAFolderNamedLikeADayFileIsPassedOverWithoutWaiting) {
    file("10122026.db", {10, 12, 2026}, 1);
    // Opening a fifo with no writer for reading would block, so refresh must check the file type
    // first.
    ASSERT_EQ(::mkfifo((folder / "09122026.db").c_str(), 0600), 0); // no writer: opening it would block
    std::filesystem::create_directory(folder / "08122026.db");
    list.refresh(prompt, false);
    EXPECT_EQ(names(), (std::vector<std::string>{"10122026.db"}));
    EXPECT_TRUE(prompt.shown().isEmpty()); // nothing to delete: they are not day files
}

TEST_F(DatabaseListTest, NoKeepsTheFileOutOfTheList) {
    test::writeBytes(folder / "short.db", std::vector<uint8_t>(10, 0));
    // No keeps the file on disk and out of the list.
    prompt.addAnswer(PromptNo);
    list.refresh(prompt, false);
    EXPECT_TRUE(list.rows().empty());
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"short.db"}));
}

TEST_F(DatabaseListTest, RunningRecordingIsListedOnTopAndNeverDeleted) {
    file("10122026.db", {10, 12, 2026}, 2);
    file(kTempDayFileName, {11, 12, 2026}, 5, 600);
    // The second argument says whether a recording runs; without one the temporary file is a
    // leftover.
    list.refresh(prompt, false); // no recording runs: a leftover is not listed
    EXPECT_EQ(names(), (std::vector<std::string>{"10122026.db"}));

    list.refresh(prompt, true);
    ASSERT_EQ(names(), (std::vector<std::string>{kTempDayFileName, "10122026.db"}));
    EXPECT_TRUE(list.rows()[0].recording);
    EXPECT_EQ(list.rows()[0].name, kRecordingRowName);
    // First record at 600 s gives 00:10:00.
    EXPECT_EQ(list.rows()[0].time, "00:10:00");

    // Deleting the recording row fails without any question; no answer is queued for it.
    EXPECT_FALSE(list.deleteRow(prompt, 0));
    prompt.addAnswer(PromptYes);
    list.deleteAll(prompt);
    // Delete-all removes every other file but keeps the running recording.
    EXPECT_EQ(names(), (std::vector<std::string>{kTempDayFileName}));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{kTempDayFileName}));

    // A recording whose header is not written yet is skipped, not questioned.
    test::writeBytes(folder / kTempDayFileName, {});
    list.refresh(prompt, true);
    EXPECT_TRUE(list.rows().empty());
    EXPECT_EQ(prompt.shown().size(), 1); // only the delete-all question
}

TEST_F(DatabaseListTest, DeleteOneAsksWithNameAndDate) {
    file("10122026.db", {10, 12, 2026}, 1);
    file("09122026.db", {9, 12, 2026}, 1);
    list.refresh(prompt, false);
    // No returns false and keeps the row; the following Yes deletes it from the list and from the
    // folder.
    prompt.addAnswer(PromptNo);
    EXPECT_FALSE(list.deleteRow(prompt, 1));
    prompt.addAnswer(PromptYes);
    EXPECT_TRUE(list.deleteRow(prompt, 1));
    EXPECT_EQ(names(), (std::vector<std::string>{"10122026.db"}));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"10122026.db"}));
    const PromptRequest r = prompt.shown().back();
    EXPECT_EQ(r.caption, QString::fromUtf8(kCaptionDeleteOne));
    EXPECT_EQ(r.text, QString::fromUtf8("Plik \"09122026.db\" z dnia 09.12.2026 zostanie usunięty\r\nPo usunięciu dane "
                                        "zostaną bezpowrotnie utracone. Czy na pewno chcesz usunąć?"));
    EXPECT_EQ(r.defaultButton, PromptNo);
    EXPECT_EQ(r.icon, PromptIcon::Warning);
}

TEST_F(DatabaseListTest, FailedDeletionIsReportedAndTheRowStays) {
    file("10122026.db", {10, 12, 2026}, 1);
    file("09122026.db", {9, 12, 2026}, 1);
    list.refresh(prompt, false);
    // The list still has the row, so the deletion fails on disk.
    std::filesystem::remove(folder / "10122026.db"); // gone behind the list's back
    prompt.addAnswer(PromptYes);
    list.deleteAll(prompt);
    EXPECT_EQ(names(), (std::vector<std::string>{"10122026.db"}));
    // One warning question for delete-all, then one report of the failed deletion naming the file.
    ASSERT_EQ(prompt.shown().size(), 2);
    EXPECT_EQ(prompt.shown()[0].caption, QString::fromUtf8(kCaptionWarning));
    EXPECT_EQ(prompt.shown()[1].caption, QString::fromUtf8(kCaptionDeleteFailed));
    EXPECT_EQ(prompt.shown()[1].text, QString::fromUtf8(kDeleteFailed) + "10122026.db");

    // With No nothing is deleted and the row stays.
    prompt.addAnswer(PromptNo);
    list.deleteAll(prompt);
    EXPECT_EQ(names().size(), 1u);
}

TEST(LoadedDay, OpensValidFilesAndReportsCorruptOnes) {
    ScratchFolder folder;
    ScriptedPrompt prompt;
    LoadedDay day;
    test::writeBytes(folder / "a.db", test::dayFileImage({10, 12, 2026}, 0));
    // A header-only file loads with no samples.
    EXPECT_EQ(day.open(prompt, folder / "a.db", "a.db", kVersion), OpenOutcome::Loaded);
    EXPECT_TRUE(day.samples().empty());

    test::writeBytes(folder / "b.db", test::dayFileImage({10, 12, 2026}, 3));
    ASSERT_EQ(day.open(prompt, folder / "b.db", "b.db", kVersion), OpenOutcome::Loaded);
    EXPECT_EQ(day.samples().size(), 3u);

    test::writeBytes(folder / "c.db", test::dayFileImage({10, 12, 2026}, 3, 0, kVersion + 1));
    EXPECT_EQ(day.open(prompt, folder / "c.db", "c.db", kVersion), OpenOutcome::Corrupt);
    // A failed open drops the three samples of the day loaded before.
    EXPECT_TRUE(day.samples().empty());
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].text, QStringLiteral("Plik \"c.db\"") + QString::fromUtf8(kCorrupt));
    // A file that cannot be opened gives no message, so the count stays at one.
    EXPECT_EQ(day.open(prompt, folder / "missing.db", "missing.db", kVersion), OpenOutcome::CannotOpen);
    EXPECT_EQ(prompt.shown().size(), 1);
}

TEST(LoadedDay, FollowsARunningRecordingRecordByRecord) {
    ScratchFolder folder;
    ScriptedPrompt prompt;
    const std::string path = folder / kTempDayFileName;
    auto image = test::dayFileImage({10, 12, 2026}, 10);
    // 48 + 4 × 208 + 100 = 980 bytes: four 208-byte records after the 48-byte header, and 100
    // bytes of the fifth, which is not loaded.
    image.resize(48 + 4 * 208 + 100); // four whole records and part of the fifth
    test::writeBytes(path, image);
    LoadedDay day;
    ASSERT_EQ(day.open(prompt, path, kTempDayFileName, kVersion), OpenOutcome::Loaded);
    EXPECT_EQ(day.samples().size(), 4u);
    // Nothing new beyond the four whole records, so loadNew reports false.
    EXPECT_FALSE(day.loadNew());

    {
        // Rewritten in place under the same path, so the reader sees the file grow to ten whole
        // records.
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        const auto whole = test::dayFileImage({10, 12, 2026}, 10);
        f.write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size()));
    }
    ASSERT_TRUE(day.loadNew());
    ASSERT_EQ(day.samples().size(), 10u);
    const auto all = readDayFile(path, kVersion).records;
    for (size_t i = 0; i < 10; ++i) {
        // The loaded samples match what readDayFile gives, by second and by quantity 5.
        EXPECT_EQ(sampleSecond(day.samples()[i]), sampleSecond(all[i])) << i;
        EXPECT_EQ(day.samples()[i].values[5], all[i].values[5]) << i;
    }

    // The recorder finished the file and began another one under the name.
    std::filesystem::rename(path, folder / "10122026.db");
    // A new file under the name is not appended to the loaded day: loadNew reports false and the
    // ten samples stay.
    test::writeBytes(path, test::dayFileImage({10, 12, 2026}, 20));
    EXPECT_FALSE(day.loadNew());
    EXPECT_EQ(day.samples().size(), 10u);
}

} // namespace
} // namespace relvo7::history
