// A span of days: which files make it, one time axis with gaps where nothing
// was recorded, single samples drawn exactly as the day chart draws them once
// the view is narrow, the cursor's sample, the alarms with their dates, and
// the span's summary.
#include <gtest/gtest.h>

#include "BrowserFixtures.h"
#include "DayFileReader.h"
#include "LoadedSpan.h"
#include "SpanDates.h"

namespace relvo7::history {
namespace {

using test::sampleAt;
using test::writeDayFile;

TEST(SpanDates, CalendarArithmeticAndParsing) {
    EXPECT_EQ(addDays({31, 12, 2026}, 1), (DayDate{1, 1, 2027}));
    EXPECT_EQ(addDays({1, 3, 2028}, -1), (DayDate{29, 2, 2028}));
    EXPECT_EQ(daysBetween({25, 11, 2026}, {25, 12, 2026}), 30);
    EXPECT_EQ(daysBetween({2, 1, 2027}, {31, 12, 2026}), -2);
    EXPECT_EQ(parseDate("2026-12-10"), (DayDate{10, 12, 2026}));
    EXPECT_EQ(parseDate("10.12.2026"), (DayDate{10, 12, 2026}));
    for (const char* bad : {"2026-02-30", "2026-13-01", "10.12.26", "2026-12-10x", "", "yesterday"})
        EXPECT_FALSE(parseDate(bad)) << bad;
}

TEST(SpanGap, ThreeIntervalsAtLeastTenSecondsOrAnHourWithoutAnInterval) {
    struct Case {
        int interval, dt;
        bool gap;
    } cases[] = {{1, 10, false}, {1, 11, true}, {60, 180, false}, {60, 181, true}, {0, 3600, false}, {0, 3601, true}};
    for (const Case& c : cases) EXPECT_EQ(spanGap(c.interval, c.dt), c.gap) << c.interval << " " << c.dt;
}

TEST(SpanView, OneAxisOverTheDaysWithDatesInLabelsAndCursor) {
    ChartView v(ChartGeometry::forClient(880, 360));
    v.setSpan(7, {10, 12, 2026});
    v.ShowWholeDay();
    EXPECT_DOUBLE_EQ(v.ViewEnd(), 7 * 86400.0);
    EXPECT_EQ(v.columnLabel(0), "10.12 00:00");
    EXPECT_EQ(v.columnLabel(60), "17.12 00:00");
    EXPECT_EQ(v.cursorTimeText(v.x(86400 + 3600)), "11.12.2026 01:00:00");
    v.ZoomOutAt(400); // the whole span is the widest view
    EXPECT_DOUBLE_EQ(v.span(), 7 * 86400.0);
    ASSERT_TRUE(v.CenterOnSecond(3 * 86400 + 60)); // an alarm a minute after midnight stays in the middle
    EXPECT_DOUBLE_EQ(v.ViewStart() + v.span() / 2, 3 * 86400 + 60);
    v.setSingleDay();
    v.ShowWholeDay();
    EXPECT_DOUBLE_EQ(v.ViewEnd(), 86400.0);
}

// Three recorded days of the 10th to the 13th of December (the 12th missing):
// 2 000 samples at 1 s from 08:00 each, the 11th in two parts with the program
// off for ten minutes between them, the motor stopped from 08:10 to 08:15 on
// the 10th, a trip "EAd" on the 11th.
class SpanTest : public ::testing::Test {
protected:
    static constexpr int kStart = 8 * 3600;
    static std::vector<_tagSTRUCT_DATA> day(int first, int count, int seed) {
        std::vector<_tagSTRUCT_DATA> samples;
        for (int i = 0; i < count; ++i) {
            const int t = first + i;
            _tagSTRUCT_DATA d = sampleAt(t);
            d.values[0] = 100 + (i * 7 + seed) % 50;    // iF1, 10.0 .. 14.9 A
            d.values[1] = d.values[2] = d.values[0];
            d.values[31] = i % 100 < 20 ? 900 : 65535;   // ttP: 900 is a value, 65535 idle
            samples.push_back(d);
        }
        return samples;
    }
    void SetUp() override {
        auto d10 = day(kStart, 2000, 1);
        for (size_t t = 600; t < 900; ++t) d10[t].values[0] = d10[t].values[1] = d10[t].values[2] = 0;
        writeDayFile(folder / "10122026.db", {10, 12, 2026}, d10);
        auto d11 = day(kStart, 1000, 2);
        d11[500].alarms = 1u << 17; // EAd
        writeDayFile(folder / "11122026.db", {11, 12, 2026}, d11);
        writeDayFile(folder / "11122026p1.db", {11, 12, 2026}, day(kStart + 1600, 1000, 3));
        writeDayFile(folder / "13122026.db", {13, 12, 2026}, day(kStart, 2000, 4));
        writeDayFile(folder / "14122026.db", {14, 12, 2026}, day(kStart, 10, 5)); // after the span
        test::writeBytes(folder / "09122026.db", {'D', 'B', 0});                 // damaged
        files = spanFiles(folder.path(), test::kVersion, {9, 12, 2026}, {13, 12, 2026}, false);
    }
    LoadedSpan load(std::array<std::optional<int32_t>, kChannelCount> markers = {}) {
        LoadedSpan span;
        LoadedSpan::Options o;
        o.dataVersion = test::kVersion;
        o.quantities = {0, 31, kNoQuantity, kNoQuantity, kNoQuantity};
        o.upperMarkers = markers;
        EXPECT_TRUE(span.load(files, {10, 12, 2026}, 4, o));
        return span;
    }
    test::ScratchFolder folder;
    std::vector<SpanFile> files;
};

TEST_F(SpanTest, TheFilesOfTheSpanInTimeOrder) {
    std::vector<std::string> names;
    for (const SpanFile& f : files) names.push_back(f.fileName);
    EXPECT_EQ(names, (std::vector<std::string>{"10122026.db", "11122026.db", "11122026p1.db", "13122026.db"}));
    std::vector<std::string> refused;
    const auto named = spanFilesOf({folder / "13122026.db", folder / "09122026.db", folder / "10122026.db"},
                                   test::kVersion, &refused);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].fileName, "10122026.db");
    EXPECT_EQ(refused, std::vector<std::string>{folder / "09122026.db"});
}

TEST_F(SpanTest, GapsWhereNothingWasRecordedAndNoneInsideARecording) {
    const LoadedSpan span = load();
    EXPECT_EQ(span.samples(), 6000u);
    ChartView view(ChartGeometry::forClient(880, 360));
    view.setSpan(span.days(), span.firstDay());
    view.ShowWholeDay();
    const ChannelScales scales = span.scales(std::array<int32_t, kDayFileValueCount>{}.data());
    const auto line = span.channelLine(view, 0, 200, 0);
    ASSERT_FALSE(line.empty());
    // No segment joins the 11th to the 13th (the 12th is missing) or the two parts of the 11th.
    const int day12 = view.x(2 * 86400.0), day13 = view.x(3 * 86400.0);
    for (const Segment& s : line) EXPECT_FALSE(s.x1 < day12 && s.x2 >= day13) << s.x1 << ".." << s.x2;
    view.setView(86400 + kStart + 900, 86400 + kStart + 1700); // round the program's ten minutes off
    for (const Segment& s : span.channelLine(view, 0, 200, 0))
        EXPECT_FALSE(s.x1 < view.x(86400 + kStart + 1000) && s.x2 > view.x(86400 + kStart + 1599)) << s.x1;
    EXPECT_GT(scales.maxima[0], 0);
}

TEST_F(SpanTest, ANarrowViewDrawsEverySampleAsTheDayChartDoes) {
    const LoadedSpan span = load();
    LoadedSpan::Detail detail;
    ASSERT_TRUE(span.readDetail(3 * 86400 + kStart + 100, 3 * 86400 + kStart + 400, detail));
    DayLines spanLines;
    spanLines.reset(&detail.samples, &detail.times, &detail.marks);
    ChartView spanView(ChartGeometry::forClient(880, 360));
    spanView.setSpan(span.days(), span.firstDay());
    spanView.setView(3 * 86400 + kStart + 100, 3 * 86400 + kStart + 400);

    const DayFileContents c = readDayFile(folder / "13122026.db", test::kVersion);
    DayLines dayLines;
    dayLines.reset(&c.records);
    ChartView dayView(ChartGeometry::forClient(880, 360));
    dayView.setView(kStart + 100, kStart + 400);
    for (int q : {0, 31}) EXPECT_EQ(spanLines.channelLine(spanView, q, 900, 0), dayLines.channelLine(dayView, q, 900, 0)) << q;
    EXPECT_LE(span.samplesIn(3 * 86400 + kStart + 100, 3 * 86400 + kStart + 400), kSpanDetailSamples);
}

TEST_F(SpanTest, TheCursorReadsTheRecordedSampleAndNothingWhereNothingWasRecorded) {
    const LoadedSpan span = load();
    const auto at = span.sampleAt(3 * 86400 + kStart + 1234.5);
    ASSERT_TRUE(at);
    EXPECT_EQ(sampleSecond(*at), kStart + 1234);
    EXPECT_EQ(at->values[0], 100 + (1234 * 7 + 4) % 50);
    EXPECT_FALSE(span.sampleAt(2 * 86400 + kStart)); // the missing day
    EXPECT_FALSE(span.sampleAt(86400 + kStart + 1300)); // the program was off
    EXPECT_FALSE(span.sampleAt(kStart - 1));
}

TEST_F(SpanTest, AlarmsWithTheirDatesAndTheSummary) {
    const LoadedSpan span = load({110, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    ASSERT_EQ(span.alarms().size(), 1u);
    EXPECT_EQ(span.alarms()[0].date, (DayDate{11, 12, 2026}));
    EXPECT_EQ(span.alarms()[0].time, "08:08:20");
    const SpanSummary& s = span.summary();
    EXPECT_EQ(s.motor.trips, 1);
    EXPECT_EQ(s.motor.starts, 1); // after the stop on the 10th; a recording's first sample is no start
    // Run time: every step between running samples of one recording.
    EXPECT_EQ(s.motor.secondsRun, (1999 - 300) + 999 + 999 + 1999);
    EXPECT_TRUE(s.channels[0].any);
    EXPECT_EQ(s.channels[0].min, 0);
    EXPECT_EQ(s.channels[0].max, 149);
    EXPECT_GT(s.channels[0].mean, 100);
    EXPECT_GT(s.channels[0].secondsAbove, 0);
    EXPECT_LT(s.channels[0].secondsAbove, 6000);
    // ttP at 900 counts as a value (the panel's "900 s"), its idle 65535 does not.
    EXPECT_EQ(s.channels[1].max, 900);
    EXPECT_EQ(s.channels[1].min, 900);
}

} // namespace
} // namespace relvo7::history
