// The RecordingThread against real files: day roll-over, stop/start, leftovers,
// pause and stop during a wait, the interval taking effect after Save, and the
// start loop. Clocks are virtual so a test can cross midnight in milliseconds.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "DayFileReader.h"
#include "HistoryTestSupport.h"
#include "Recorder.h"
#include "RecorderButtons.h"
#include "RecorderStart.h"
#include "RecorderTexts.h"
#include "SharedState.h"
#include "TempDayFile.h"
#include "TrayStatus.h"

namespace relvo7 {
namespace {

using namespace std::chrono_literals;
using test::dayFileImage;
using test::eventually;
using test::kVersion;
using test::readBytes;
using test::ScratchFolder;
using test::writeBytes;

// Noon of 10 December 2026. Files written on this day are named 10122026.db, and a test starting
// here has twelve hours before the day changes.
const LocalTime k10Dec{2026, 12, 10, 12, 0, 0};

// Builds the profile bytes that loadSettings hands to the recorder by passing autoRecord and the
// interval through encodeRecorderSettings and copying the result into a vector. With autoRecord 1,
// tests never call record() because writing starts at launch. With 0, tests call record()
// themselves.
std::vector<uint8_t> pdb(int32_t autoRecord, uint32_t interval) {
    RecorderSettings s;
    s.autoRecord = autoRecord;
    s.intervalSeconds = interval;
    const auto b = encodeRecorderSettings(s);
    return {b.begin(), b.end()};
}

// What the recorder reported, collected from its thread.
struct Events {
    // Guards the two vectors, which are filled on the recorder thread and read by the test. The
    // counters are atomics so that eventually() lambdas can poll them without taking the lock.
    std::mutex m;
    std::vector<std::string> finished;
    std::vector<RecorderFatal> fatals;
    // Holds the last count reported by onRecordWritten and is set back to 0 when a file is
    // finished, so after a roll-over it counts the records of the new file only.
    std::atomic<uint64_t> recordsInFile{0};
    std::atomic<int> files{0};
    std::atomic<int> fatalCount{0};

    // Installs three callbacks that capture this, so these Events must outlive any recorder built
    // from the config.
    void attach(RecorderConfig& c) {
        c.onRecordWritten = [this](uint64_t n) { recordsInFile.store(n); };
        c.onFileFinished = [this](const std::string& name) {
            std::lock_guard<std::mutex> l(m);
            finished.push_back(name);
            // The reset lets a check like n == 2 in the second file mean the second record of that
            // file, not of the whole run.
            recordsInFile.store(0);
            files.fetch_add(1);
        };
        c.onFatal = [this](RecorderFatal f) {
            std::lock_guard<std::mutex> l(m);
            fatals.push_back(f);
            fatalCount.fetch_add(1);
        };
    }
    // Returns a copy taken under the lock, so the caller compares it while the recorder thread may
    // still append.
    std::vector<std::string> finishedNames() {
        std::lock_guard<std::mutex> l(m);
        return finished;
    }
};

class RecorderTest : public ::testing::Test {
protected:
    // The measurement and status values are process-wide, so each test starts them from known
    // values. RecordingThreadRunning is set to 0 so that a later wait for 1 sees this test's
    // thread and not one left over from an earlier test.
    void SetUp() override {
        clearMeasurements();
        PanelConnected.store(0);
        MeasurementsComplete.store(1); // a polling cycle that has read everything
        RecordingThreadRunning.store(0);
    }
    // Points the recorder at this test's scratch folder. The default profile is manual start with
    // a 1 s interval. The clock is only referenced, so it must outlive the recorder. The lambda
    // keeps its own copy of the settings bytes and returns the same bytes on every call.
    RecorderConfig config(RecorderClock& clock, std::vector<uint8_t> settings = pdb(0, 1)) {
        RecorderConfig c;
        c.folder = dir.path();
        c.dataVersion = kVersion;
        c.clock = &clock;
        c.loadSettings = [settings] { return settings; };
        events.attach(c);
        return c;
    }
    // A layout check that fails is reported with EXPECT, not ASSERT, so the records read are still
    // returned for the caller's own checks.
    std::vector<_tagSTRUCT_DATA> records(const std::string& name) {
        const DayFileContents c = readDayFile(dir / name, kVersion);
        EXPECT_EQ(c.layout.check, DayFileCheck::Ok) << name;
        return c.records;
    }
    // Formats a record's time as zero-padded HH:MM:SS, for example hour 23, minute 59 and second
    // 58 become "23:59:58".
    static std::string hms(const _tagSTRUCT_DATA& r) {
        char b[32];
        std::snprintf(b, sizeof b, "%.2d:%.2d:%.2d", r.time.wHour, r.time.wMinute, r.time.wSecond);
        return b;
    }
    ScratchFolder dir;
    Events events;
};

// The clock starts two seconds before midnight, so two samples land in the first day and the
// recorder is stopped after two samples of the next day.
TEST_F(RecorderTest, CrossingMidnightGivesOneFilePerDay) {
    FastRecorderClock clock({2026, 12, 10, 23, 59, 58}, 1000);
    RecorderConfig c = config(clock);
    // The callback needs the recorder, which is built from this config. It is set once the
    // recorder exists and is dereferenced only after record(), which comes later.
    Recorder* self = nullptr;
    // Stop at the second sample of the new day.
    c.onRecordWritten = [&](uint64_t n) {
        events.recordsInFile.store(n);
        if (events.files.load() == 1 && n == 2) self->requestStop();
    };
    Recorder rec(c);
    self = &rec;
    rec.launch();
    ASSERT_TRUE(eventually([] { return RecordingThreadRunning.load() == 1; }));
    rec.record();
    // Two finished files: the first at the roll-over, the second when the requested stop finishes
    // the new day's file.
    ASSERT_TRUE(eventually([&] { return events.files.load() == 2; }));
    EXPECT_EQ(events.finishedNames(), (std::vector<std::string>{"10122026.db", "11122026.db"}));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"10122026.db", "11122026.db"}));

    const auto day1 = records("10122026.db");
    ASSERT_EQ(day1.size(), 2u);
    EXPECT_EQ(hms(day1[0]), "23:59:58");
    EXPECT_EQ(hms(day1[1]), "23:59:59");
    // The new file's header carries 11.12.2026, the day of its samples and not the day recording
    // began.
    const DayFileContents day2 = readDayFile(dir / "11122026.db", kVersion);
    EXPECT_EQ(day2.layout.header.date, (DayDate{11, 12, 2026}));
    ASSERT_EQ(day2.records.size(), 2u);
    EXPECT_EQ(hms(day2.records[0]), "00:00:00");
    EXPECT_EQ(hms(day2.records[1]), "00:00:01");
}

// Three record/stop cycles on one day. The first file takes the plain day name and the later ones
// get p1 and p2 suffixes instead of replacing it.
TEST_F(RecorderTest, StopAndStartOnOneDayNumberTheFiles) {
    FastRecorderClock clock(k10Dec, 1000);
    Recorder rec(config(clock));
    rec.launch();
    ASSERT_TRUE(eventually([] { return RecordingThreadRunning.load() == 1; }));
    for (int cycle = 0; cycle < 3; ++cycle) {
        rec.record();
        ASSERT_TRUE(eventually([&] { return events.recordsInFile.load() >= 1; }));
        rec.stop();
        // Checked right after stop() without eventually(): stop() returns only once the temporary
        // file is closed and finished.
        EXPECT_EQ(rec.TempFileOpen.load(), 0);
        EXPECT_EQ(events.files.load(), cycle + 1);
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"10122026.db", "10122026p1.db", "10122026p2.db"}));
    // Each file is non-empty because every cycle waited for at least one record before stopping.
    for (const auto& name : dir.names()) EXPECT_FALSE(records(name).empty()) << name;
}

TEST_F(RecorderTest, LeftoverIsFinishedUnderItsOwnDateWithoutReplacingAnything) {
    // A crash on 3 December left a temporary file; a file of that day exists.
    const auto leftover = dayFileImage({3, 12, 2026}, 5, 8 * 3600);
    // A temporary file already in the folder when the recorder starts is treated as left by an
    // earlier run.
    writeBytes(dir / kTempDayFileName, leftover);
    const auto earlier = dayFileImage({3, 12, 2026}, 1);
    writeBytes(dir / "03122026.db", earlier);

    FastRecorderClock clock(k10Dec, 1000);
    Recorder rec(config(clock, pdb(1, 1))); // automatic recording
    rec.launch();
    // The first finished file is the leftover. Because finishing resets the count, recordsInFile
    // >= 1 then refers to today's new file.
    ASSERT_TRUE(eventually([&] { return events.files.load() == 1 && events.recordsInFile.load() >= 1; }));
    rec.stop();
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"03122026.db", "03122026p1.db", "10122026.db"}));
    // The leftover is moved aside under a numbered name byte for byte, and the existing
    // 03122026.db keeps its own bytes.
    EXPECT_EQ(readBytes(dir / "03122026p1.db"), leftover);
    EXPECT_EQ(readBytes(dir / "03122026.db"), earlier);
    EXPECT_EQ(readDayFile(dir / "10122026.db", kVersion).layout.header.date, (DayDate{10, 12, 2026}));
}

// Three unusable leftovers are tried in turn: one with its first byte overwritten, one built with
// other header arguments, and an empty file. Each must end the thread with a single CannotSave and
// be deleted.
TEST_F(RecorderTest, LeftoverWithBadHeaderIsDeletedAndRecordingBecomesImpossible) {
    auto noMagic = dayFileImage({3, 12, 2026}, 2);
    noMagic[0] = 'X';
    const auto otherVersion = dayFileImage({3, 12, 2026}, 2, 0, 30);
    const std::vector<uint8_t> empty;
    for (const auto& bad : {noMagic, otherVersion, empty}) {
        // Labels failures with the image size; the empty image traces as 0.
        SCOPED_TRACE(bad.size());
        // Only the counter is reset between rounds. The fatals vector keeps growing, so the check
        // below reads its last entry.
        events.fatalCount.store(0);
        writeBytes(dir / kTempDayFileName, bad);
        FastRecorderClock clock(k10Dec, 1000);
        Recorder rec(config(clock, pdb(1, 1)));
        rec.launch();
        // The thread ends on its own after the fatal, with no stop request from the test.
        ASSERT_TRUE(eventually([&] { return rec.threadEnded(); }));
        EXPECT_EQ(RecordingThreadRunning.load(), 0);
        EXPECT_EQ(events.fatalCount.load(), 1);
        EXPECT_EQ(events.fatals.back(), RecorderFatal::CannotSave);
        EXPECT_TRUE(dir.names().empty());
        bool blink = false;
        // With running 0 the tray shows the "impossible" tooltip whatever the flags are, as the
        // tray table at the end also shows.
        EXPECT_STREQ(nextTrayStatus(RecordingThreadRunning.load(), rec.RecordingFlags.load(), 0, blink).tooltip,
                     kTextTrayImpossible);

        // Started again, the recorder works.
        rec.launch();
        ASSERT_TRUE(eventually([&] { return events.recordsInFile.load() >= 1; }));
        rec.stop();
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"10122026.db"}));
        // The recorder is shut down before the clock, a loop local, goes out of scope. The day
        // file is removed so the next round's check for an empty folder can hold.
        rec.shutdown();
        std::filesystem::remove(dir / "10122026.db");
        events.recordsInFile.store(0);
    }
}

// With the folder missing even the temporary file cannot be created. The fatal is CannotCreate and
// the flags end at 0 although the profile asked for automatic recording.
TEST_F(RecorderTest, MissingFolderIsFatal) {
    FastRecorderClock clock(k10Dec, 1000);
    RecorderConfig c = config(clock, pdb(1, 1));
    c.folder = dir / "no-such-folder";
    Recorder rec(c);
    rec.launch();
    ASSERT_TRUE(eventually([&] { return rec.threadEnded(); }));
    ASSERT_EQ(events.fatalCount.load(), 1);
    EXPECT_EQ(events.fatals[0], RecorderFatal::CannotCreate);
    EXPECT_STREQ(fatalText(RecorderFatal::CannotCreate), kTextCannotCreateTemp);
    EXPECT_EQ(rec.RecordingFlags.load(), 0);
}

TEST_F(RecorderTest, RecordsCarryLinkFlagAlarmsAndValuesByteForByte) {
    // The manual clock moves only when the test calls advance, so each record's second is fixed by
    // the test: 5, then 6, then 7.
    ManualRecorderClock clock({2026, 12, 10, 14, 30, 5});
    Recorder rec(config(clock));
    // Set before launch so that the first sample carries this alarm word.
    AlarmMask.store(0x80000001u);
    // Even indices get i*70001 and odd ones -i*1001, so both signs and multi-byte values appear in
    // the file.
    for (int i = 0; i < kMeasureCount; ++i) MeasurementBlock[i].store(i % 2 ? -i * 1001 : i * 70001);
    rec.launch();
    ASSERT_TRUE(eventually([] { return RecordingThreadRunning.load() == 1; }));
    rec.record(); // not connected
    // inStep() means the thread has written its record and sits in its wait. Only then does
    // advancing the clock by one interval produce exactly one more record.
    ASSERT_TRUE(eventually([&] { return events.recordsInFile.load() == 1 && clock.inStep(); }));
    PanelConnected.store(1);
    AlarmMask.store(0);
    clock.advance(1000ms);
    ASSERT_TRUE(eventually([&] { return events.recordsInFile.load() == 2 && clock.stepsBegun() == 2; }));
    // Connected, but the polling cycle has not read every block yet: a
    // sample without link, not one of zeros marked connected.
    MeasurementsComplete.store(0);
    clock.advance(1000ms);
    ASSERT_TRUE(eventually([&] { return events.recordsInFile.load() == 3 && clock.stepsBegun() == 3; }));
    rec.stop();

    const auto bytes = readBytes(dir / "10122026.db");
    // A 48-byte header plus three records of 208 bytes each gives 672 bytes.
    ASSERT_EQ(bytes.size(), 48u + 3 * 208u);
    const uint8_t* r0 = bytes.data() + 48;
    // The first 12 bytes are the link flag, hour, minute and second as 16-bit values, then the
    // alarm word, each with its high byte first. For example, 14 appears as 0, 14 and 0x80000001
    // as 0x80, 0, 0, 1.
    EXPECT_EQ(std::vector<uint8_t>(r0, r0 + 12), (std::vector<uint8_t>{0, 0, 0, 14, 0, 30, 0, 5, 0x80, 0, 0, 1}));
    for (int i = 0; i < kMeasureCount; ++i) {
        const int32_t v = i % 2 ? -i * 1001 : i * 70001;
        // Values are stored low byte first. For example, i = 1 gives -1001 = 0xFFFFFC17, stored as
        // 0x17, 0xFC, 0xFF, 0xFF.
        const auto u = static_cast<uint32_t>(v);
        const uint8_t* p = r0 + 12 + 4 * i;
        ASSERT_EQ((std::vector<uint8_t>(p, p + 4)),
                  (std::vector<uint8_t>{uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)}))
            << i;
    }
    const uint8_t* r1 = r0 + 208;
    // The second sample was taken while connected with every block read, so its link field is 1,
    // and its alarms are 0 as set before the advance.
    EXPECT_EQ(std::vector<uint8_t>(r1, r1 + 12), (std::vector<uint8_t>{0, 1, 0, 14, 0, 30, 0, 6, 0, 0, 0, 0}));
    const uint8_t* r2 = r1 + 208;
    // Connected but with the polling cycle incomplete, so the link field goes back to 0.
    EXPECT_EQ(std::vector<uint8_t>(r2, r2 + 12), (std::vector<uint8_t>{0, 0, 0, 14, 0, 30, 0, 7, 0, 0, 0, 0}));
}

TEST_F(RecorderTest, PauseKeepsTheFileAndLetsTheRunningWaitFinish) {
    ManualRecorderClock clock(k10Dec);
    Recorder rec(config(clock, pdb(0, 3)));
    rec.launch();
    ASSERT_TRUE(eventually([] { return RecordingThreadRunning.load() == 1; }));
    rec.record();
    ASSERT_TRUE(eventually([&] { return events.recordsInFile.load() == 1 && clock.stepsBegun() == 1; }));
    rec.togglePause();
    bool blink = true;
    // In the paused state with blink on, the paused tooltip is shown; the tray table below covers
    // the other blink phase.
    EXPECT_STREQ(nextTrayStatus(1, rec.RecordingFlags.load(), 0, blink).tooltip, kTextTrayPaused);
    // The wait goes on to its end although paused.
    clock.advance(2000ms);
    // Checked at once: 2 s of the 3 s wait have passed, so the thread is still in its first wait.
    EXPECT_TRUE(clock.inStep());
    EXPECT_EQ(clock.stepsBegun(), 1);
    clock.advance(1000ms);
    ASSERT_TRUE(eventually([&] { return !clock.inStep(); }));
    // Paused: whatever time passes, nothing is written and the file stays open.
    clock.advance(10000ms);
    EXPECT_EQ(events.recordsInFile.load(), 1u);
    EXPECT_EQ(rec.TempFileOpen.load(), 1);
    EXPECT_TRUE(std::filesystem::exists(dir / kTempDayFileName));
    rec.togglePause(); // resume: the same file goes on
    ASSERT_TRUE(eventually([&] { return events.recordsInFile.load() == 2; }));
    rec.stop();
    const auto day = records("10122026.db");
    ASSERT_EQ(day.size(), 2u);
    // 12:00:13 is the clock after 2 + 1 + 10 s. It is not a multiple of the 3 s interval, so the
    // sample after resuming is taken at once rather than on the schedule.
    EXPECT_EQ(hms(day[1]), "12:00:13");
}

TEST_F(RecorderTest, StopInterruptsTheWait) {
    ManualRecorderClock clock(k10Dec);
    // A one-day interval on a clock that never moves means nothing but the stop request can end
    // this wait.
    Recorder rec(config(clock, pdb(0, 86400)));
    rec.launch();
    ASSERT_TRUE(eventually([] { return RecordingThreadRunning.load() == 1; }));
    rec.record();
    ASSERT_TRUE(eventually([&] { return events.recordsInFile.load() == 1 && clock.inStep(); }));
    rec.requestStop(); // the clock does not move: only the interruption can end the wait
    ASSERT_TRUE(eventually([&] { return rec.TempFileOpen.load() == 0; }));
    EXPECT_EQ(clock.stepsBegun(), 1);
    // Only the finished day file remains; the temporary file is no longer in the folder.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"10122026.db"}));
}

TEST_F(RecorderTest, ProgramCloseWhilePausedFinishesTheFile) {
    ManualRecorderClock clock(k10Dec);
    {
        Recorder rec(config(clock, pdb(0, 1)));
        rec.launch();
        ASSERT_TRUE(eventually([] { return RecordingThreadRunning.load() == 1; }));
        rec.record();
        ASSERT_TRUE(eventually([&] { return events.recordsInFile.load() == 1 && clock.inStep(); }));
        rec.togglePause();
        clock.advance(1000ms);
        ASSERT_TRUE(eventually([&] { return !clock.inStep(); }));
    } // the destructor clears bit 0 and waits for the file, then joins
    EXPECT_EQ(RecordingThreadRunning.load(), 0);
    // After the scope the thread reports it is not running, and the paused file has been finished
    // under its day name with no temporary file left.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"10122026.db"}));
}

TEST_F(RecorderTest, NewIntervalTakesEffectFromTheWaitAfterSave) {
    ManualRecorderClock clock(k10Dec);
    Recorder rec(config(clock, pdb(0, 3)));
    rec.launch();
    ASSERT_TRUE(eventually([] { return RecordingThreadRunning.load() == 1; }));
    // The interval here is the one the thread read through loadSettings, 3 s.
    EXPECT_EQ(rec.settings().intervalSeconds, 3u); // loaded by the thread
    rec.record();
    // Moves the clock to the end of the recorder's wait; the record follows.
    const auto advanceUntilRecord = [&](uint64_t n) {
        if (!eventually([&] { return clock.inStep() && clock.stepsBegun() == int64_t(n) - 1; })) return false;
        // The gap between waitEndsAt() and the current reading lands the clock on the wait's end
        // and no further.
        clock.advance(std::chrono::milliseconds(clock.waitEndsAt() - clock.localMillis()));
        return eventually([&] { return events.recordsInFile.load() >= n; });
    };
    ASSERT_TRUE(eventually([&] { return events.recordsInFile.load() == 1; }));
    ASSERT_TRUE(advanceUntilRecord(2));
    // Save during the second wait: that wait keeps its 3 s, the next one has 1 s.
    ASSERT_TRUE(eventually([&] { return clock.inStep(); }));
    // Starts from the current settings so that only the interval changes and autoRecord keeps its
    // value.
    RecorderSettings saved = rec.settings();
    saved.intervalSeconds = 1;
    rec.applySettings(saved);
    ASSERT_TRUE(advanceUntilRecord(3));
    ASSERT_TRUE(advanceUntilRecord(4));
    rec.stop();
    const auto day = records("10122026.db");
    ASSERT_EQ(day.size(), 4u);
    EXPECT_EQ(hms(day[0]), "12:00:00");
    EXPECT_EQ(hms(day[1]), "12:00:03");
    EXPECT_EQ(hms(day[2]), "12:00:06");
    // 12:00:06 ends the second wait, which kept 3 s. The next wait uses the saved 1 s, giving
    // 12:00:07.
    EXPECT_EQ(hms(day[3]), "12:00:07");
}

TEST_F(RecorderTest, IntervalOutOfRangeInTheProfileIsClamped) {
    // A stored interval of 0 must not make the recorder write as fast as it can.
    ManualRecorderClock clock(k10Dec);
    Recorder rec(config(clock, pdb(1, 0)));
    rec.launch();
    ASSERT_TRUE(eventually([&] { return events.recordsInFile.load() == 1 && clock.inStep(); }));
    // The clock stands still, and after one record only one wait has begun, so the stored 0 does
    // not make the loop spin.
    EXPECT_EQ(clock.stepsBegun(), 1);
    clock.advance(1000ms);
    ASSERT_TRUE(eventually([&] { return events.recordsInFile.load() == 2 && clock.stepsBegun() == 2; }));
    rec.stop();
    EXPECT_EQ(records("10122026.db").size(), 2u);
}

// A clock on which the recorder's own work takes time: every reading moves it
// on by `cost` (a loaded machine, a slow disk); waits pass at once.
class BusyClock final : public RecorderClock {
public:
    // Time is held in milliseconds: the start's civil seconds times 1000 plus startMillis.
    BusyClock(const LocalTime& start, int startMillis, int64_t cost)
        : now_(civilToSeconds(start) * 1000 + startMillis), cost_(cost) {}
    // Each reading first moves the clock on by cost. For example, with start 0 and cost 3 the
    // readings are 3, 6, 9.
    int64_t localMillis() override { return now_.fetch_add(cost_) + cost_; }
    void waitFor(std::chrono::milliseconds span, const std::function<bool()>& done) override {
        // waitReal is polled with a zero duration. When it returns false, the whole span is added
        // at once; otherwise the clock stays where it is.
        if (!waitReal(std::chrono::steady_clock::duration::zero(), done)) now_.fetch_add(span.count());
    }
    void waitUntil(const std::function<bool()>& done) override {
        // Waits in real time, an hour per call, until waitReal returns true; the virtual clock
        // does not move.
        while (!waitReal(std::chrono::hours(1), done)) {
        }
    }

private:
    // Atomic so that each reading and advance is a single step.
    std::atomic<int64_t> now_;
    int64_t cost_;
};

TEST_F(RecorderTest, ADayAtOneSecondHoldsEverySecondThoughEachSampleTakesMilliseconds) {
    // Every reading of the clock costs 3 ms: a recorder that waited the
    // interval after its work would lose a second about every 160.
    BusyClock clock({2026, 12, 10, 0, 0, 0}, 0, 3);
    RecorderConfig c = config(clock, pdb(1, 1));
    Recorder* self = nullptr;
    // Both callbacks are replaced. The recorder is stopped at the first record written after the
    // first file finished, so the second file holds a single record.
    c.onFileFinished = [&](const std::string&) { events.files.fetch_add(1); };
    c.onRecordWritten = [&](uint64_t) {
        if (events.files.load() == 1) self->requestStop();
    };
    Recorder rec(c);
    self = &rec;
    rec.launch();
    // Allows 240 s because 86400 records are written to disk for real.
    ASSERT_TRUE(eventually([&] { return events.files.load() == 2; }, std::chrono::seconds(240)));
    const DayFileContents day = readDayFile(dir / "10122026.db", kVersion);
    ASSERT_EQ(day.records.size(), 86400u);
    // 48 + 208 × 86400 = 17971248 bytes, with no gaps and no duplicates.
    EXPECT_EQ(std::filesystem::file_size(dir / "10122026.db"), 48u + 208u * 86400u);
    for (std::size_t k = 0; k < day.records.size(); ++k) {
        const auto& t = day.records[k].time;
        // Record k must stamp second k of the day, so no second is skipped.
        ASSERT_EQ(t.wHour * 3600u + t.wMinute * 60u + t.wSecond, k);
    }
}

TEST_F(RecorderTest, SamplesComeAtMultiplesOfTheIntervalFromMidnight) {
    struct Case {
        const char* name;
        LocalTime start;
        int startMillis;
        uint32_t interval;
        int64_t cost;
        std::vector<std::string> stamps; // of the first day file, then of the next
    } cases[] = {
        {"1 s, 3 ms of work", {2026, 12, 10, 12, 0, 0}, 0, 1, 3, {"12:00:00", "12:00:01", "12:00:02", "12:00:03"}},
        {"1 s from mid-second", {2026, 12, 10, 12, 0, 0}, 999, 1, 1, {"12:00:01", "12:00:02", "12:00:03"}},
        {"60 s: the first at once, then on the minute",
         {2026, 12, 10, 12, 0, 17}, 250, 60, 5, {"12:00:17", "12:01:00", "12:02:00"}},
        {"7 s: midnight ends the last interval of the day",
         {2026, 12, 10, 23, 59, 50}, 0, 7, 2, {"23:59:50", "23:59:54", "|", "00:00:00", "00:00:07"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        BusyClock clock(c.start, c.startMillis, c.cost);
        RecorderConfig cfg = config(clock, pdb(1, c.interval));
        cfg.folder = folder.path();
        std::atomic<uint64_t> total{0};
        // Counts records without the file separators; for example, the last case has five entries
        // and one "|", so 4 records.
        const uint64_t wanted = c.stamps.size() - std::count(c.stamps.begin(), c.stamps.end(), "|");
        Recorder* self = nullptr;
        cfg.onRecordWritten = [&](uint64_t) {
            // fetch_add returns the old value, so +1 counts this record, and the stop is requested
            // on exactly the wanted one.
            if (total.fetch_add(1) + 1 == wanted) self->requestStop();
        };
        Recorder rec(cfg);
        self = &rec;
        rec.launch();
        // TempFileOpen 0 means the last file is finished before the folder is read.
        ASSERT_TRUE(eventually([&] { return total.load() == wanted && rec.TempFileOpen.load() == 0; }));
        rec.shutdown();
        std::vector<std::string> stamps;
        for (const auto& name : folder.names()) {
            // The "|" marks where one file ends and the next begins, matching the layout of the
            // expected stamps.
            if (!stamps.empty()) stamps.push_back("|");
            for (const auto& r : readDayFile(folder / name, kVersion).records) stamps.push_back(hms(r));
        }
        EXPECT_EQ(stamps, c.stamps);
    }
}

// nextSampleDue returns the next multiple of the interval strictly after the sample, counted from
// midnight and never later than the next midnight. For example, 1000 ms with 1 s gives 2000, and
// 17250 ms with 60 s gives 60000.
TEST(SampleSchedule, NextDueIsTheNextMultipleAndMidnightAtTheLatest) {
    // Milliseconds of midnight, so each case can be written as an offset into the day.
    const int64_t midnight = civilToSeconds({2026, 12, 10, 0, 0, 0}) * 1000;
    struct Case {
        int64_t sample;
        uint32_t interval;
        int64_t due;
    } cases[] = {
        {0, 1, 1000},
        {999, 1, 1000},
        {1000, 1, 2000},
        {17250, 60, 60000},
        {86399999, 1, 86400000},
        {86394000, 7, 86400000}, // 86401 s would be in the next day
        {3600000, 86400, 86400000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextSampleDue(midnight + c.sample, c.interval) - midnight, c.due) << c.sample << " " << c.interval;
}

// A prompt that answers from a list and counts what it was asked.
class ListPrompt final : public Prompt {
public:
    explicit ListPrompt(std::vector<PromptButton> answers) : answers_(std::move(answers)) {}
    // Records every request, then gives the first remaining answer. Once the list is empty it
    // returns the request's own default button.
    PromptButton ask(const PromptRequest& r) override {
        asked.push_back(r);
        if (answers_.empty()) return r.defaultButton;
        const PromptButton a = answers_.front();
        answers_.erase(answers_.begin());
        return a;
    }
    std::vector<PromptRequest> asked;

private:
    std::vector<PromptButton> answers_;
};

// The missing folder makes each start end in a fatal. fatalMessages shows that fatal through its
// own prompt and calls the disable callback. The start prompt answers Yes, then No.
TEST_F(RecorderTest, StartLoopAsksAgainUntilTheOperatorGivesUp) {
    FastRecorderClock clock(k10Dec, 1000);
    RecorderConfig c = config(clock, pdb(1, 1));
    c.folder = dir / "missing"; // the thread ends at once with its fatal message
    std::atomic<int> disabled{0};
    ListPrompt fatalPrompt({});
    c.onFatal = fatalMessages(fatalPrompt, [&] { disabled.fetch_add(1); });
    Recorder rec(c);
    ListPrompt prompt({PromptYes, PromptNo});
    // Yes leads to a second try; No ends the loop with false. Each try produced one fatal message
    // and one call of the disable callback.
    EXPECT_FALSE(startRecorder(rec, prompt, std::chrono::seconds(60)));
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[0].text, QString::fromUtf8(kTextStartRetry));
    EXPECT_EQ(prompt.asked[0].caption, QString::fromUtf8(kTextErrorCaption));
    EXPECT_EQ(prompt.asked[0].icon, PromptIcon::Error);
    EXPECT_EQ(prompt.asked[0].buttons, unsigned(PromptYes | PromptNo));
    ASSERT_EQ(fatalPrompt.asked.size(), 2u);
    EXPECT_EQ(fatalPrompt.asked[0].text, QString::fromUtf8(kTextCannotCreateTemp));
    EXPECT_EQ(disabled.load(), 2);

    std::filesystem::create_directory(dir / "missing");
    ListPrompt none({});
    // Once the folder exists the first try succeeds and no question is asked.
    EXPECT_TRUE(startRecorder(rec, none));
    EXPECT_TRUE(none.asked.empty());
}

TEST(TempDayFileSharing, ASecondRecorderCannotOpenTheSameFile) {
    // Two copies of the program (-copy) must not write into one temporary file.
    ScratchFolder dir;
    TempDayFile first(dir.path()), second(dir.path());
    ASSERT_EQ(first.open(), TempDayFile::OpenResult::Created);
    ASSERT_TRUE(first.writeHeader(kVersion, {10, 12, 2026}));
    // While the first holder keeps the temporary file open, a second open reports Busy.
    EXPECT_EQ(second.open(), TempDayFile::OpenResult::Busy);
    EXPECT_EQ(first.finalise(kVersion), TempDayFile::FinaliseResult::Done);
    EXPECT_EQ(first.finalName(), "10122026.db");
    // After the first file is finalised under its day name, the temporary name is free to be
    // created again.
    EXPECT_EQ(second.open(), TempDayFile::OpenResult::Created);
}

TEST_F(RecorderTest, ASecondRecorderIsToldAnotherRecordingHoldsTheFolder) {
    TempDayFile held(dir.path()); // the first recorder's file
    ASSERT_EQ(held.open(), TempDayFile::OpenResult::Created);
    ASSERT_TRUE(held.writeHeader(kVersion, {10, 12, 2026}));
    FastRecorderClock clock(k10Dec, 1000);
    Recorder rec(config(clock, pdb(1, 1)));
    rec.launch();
    ASSERT_TRUE(eventually([&] { return rec.threadEnded(); }));
    ASSERT_EQ(events.fatalCount.load(), 1);
    EXPECT_EQ(events.fatals[0], RecorderFatal::FolderBusy);
    EXPECT_STREQ(fatalText(RecorderFatal::FolderBusy), kTextFolderBusy);
    // The first recorder's file is left as it was.
    EXPECT_EQ(std::filesystem::file_size(dir / kTempDayFileName), 48u);
}

TEST(RecorderButtonStates, FollowTheFlags) {
    // With no flags only the first button is on. RecordBit turns on the other two, and adding
    // PauseBit turns the third off again.
    EXPECT_EQ(recorderButtons(0), (RecorderButtons{true, false, false}));
    EXPECT_EQ(recorderButtons(RecordBit), (RecorderButtons{false, true, true}));
    EXPECT_EQ(recorderButtons(RecordBit | PauseBit), (RecorderButtons{false, true, false}));
}

// Rows show that a stopped thread always reads "impossible" and leaves blink as it was. Pause
// outranks a failing write. In the paused and recording states blink flips on each call, with the
// on phase showing the state icon and the off phase the idle one.
TEST(TrayStatusRows, FirstMatchingRowThenBlink) {
    struct Case {
        int32_t running, flags, failing;
        bool blinkBefore;
        TrayIcon icon;
        const char* tooltip;
        bool blinkAfter;
    } cases[] = {
        {0, 1, 0, true, TrayIcon::PausedOrUnavailable, kTextTrayImpossible, true},
        {0, 0, 0, false, TrayIcon::PausedOrUnavailable, kTextTrayImpossible, false},
        {1, 3, 0, true, TrayIcon::PausedOrUnavailable, kTextTrayPaused, false},
        {1, 3, 0, false, TrayIcon::Idle, kTextTrayOff, true},
        {1, 1, 0, true, TrayIcon::Recording, kTextTrayRecording, false},
        {1, 1, 0, false, TrayIcon::Idle, kTextTrayOff, true},
        {1, 0, 0, true, TrayIcon::Idle, kTextTrayOff, false},
        {1, 1, 1, true, TrayIcon::PausedOrUnavailable, kTextTrayWriteFailing, false},
        {1, 1, 1, false, TrayIcon::PausedOrUnavailable, kTextTrayWriteFailing, true},
        {1, 3, 1, true, TrayIcon::PausedOrUnavailable, kTextTrayPaused, false},
    };
    for (const auto& c : cases) {
        bool blink = c.blinkBefore;
        // blink is passed by reference and updated by the call, so the value after the call is
        // checked against blinkAfter.
        const TrayStatus s = nextTrayStatus(c.running, c.flags, c.failing, blink);
        EXPECT_EQ(s.icon, c.icon) << c.running << c.flags << c.failing << c.blinkBefore;
        EXPECT_STREQ(s.tooltip, c.tooltip) << c.running << c.flags << c.failing << c.blinkBefore;
        EXPECT_EQ(blink, c.blinkAfter);
    }
    EXPECT_STREQ(initialTrayStatus().tooltip, kTextTrayInitial);
}

} // namespace
} // namespace relvo7
