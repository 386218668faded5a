// The day chart's arithmetic: geometry, x and y, the view changes with their
// floors and widening, the cursor readouts and the axis labels.
#include <gtest/gtest.h>

#include "ChartView.h"
#include "CursorReadout.h"

namespace relvo7::history {
namespace {

// 1000 x 400: plot 20..990 x 10..380, columns of 16 px, rows of 37 px.
ChartView chart() { return ChartView(ChartGeometry::forClient(1000, 400)); }

TEST(ChartGeometry, PlotMarginsAndWholePixelGrid) {
    const ChartGeometry g = ChartGeometry::forClient(1000, 400);
    EXPECT_EQ(g.plotLeft, 20);
    EXPECT_EQ(g.plotTop, 10);
    EXPECT_EQ(g.plotRight, 990);
    EXPECT_EQ(g.plotBottom, 380);
    EXPECT_EQ(g.columnWidth, 16);
    EXPECT_EQ(g.rowHeight, 37);
    EXPECT_EQ(g.gridRight(), 980);
    EXPECT_EQ(g.clampAnchor(5), 20);
    EXPECT_EQ(g.clampAnchor(995), 980);
}

TEST(ChartView, WholeDayColumnsAndTimes) {
    ChartView v = chart();
    EXPECT_DOUBLE_EQ(v.SecondsPerColumn(), 1440);
    struct Case {
        double t;
        int x;
    } cases[] = {{0, 20}, {1440, 36}, {1439, 35}, {43200, 500}, {86400, 980}};
    for (const Case& c : cases) EXPECT_EQ(v.x(c.t), c.x) << c.t;
    EXPECT_EQ(v.cursorTimeText(36), "00:24:00");
    EXPECT_EQ(v.cursorTimeText(10), "00:00:00"); // left of the plot: before midnight
    EXPECT_EQ(v.cursorTimeText(980), "24:00:00");
}

TEST(ChartView, ValueRowsPutTheZeroLineAtTheMinimumsShare) {
    const ChartGeometry g = ChartGeometry::forClient(1000, 400); // H = 370
    struct Case {
        int32_t max, min, v;
        int y;
    } cases[] = {
        {100, -50, 0, 380 - 123},  // zero a third of the plot up (370 * 50 / 150)
        {100, -50, 100, 380 - 369}, // 123 + 246
        {100, -50, -50, 380},
        {100, 0, 50, 380 - 185},
        {0, -40, -40, 380},
        {0, -40, 0, 10},
        {600, 0, 601, 380 - 370},  // above the scale: above the plot's top row
    };
    for (const Case& c : cases) EXPECT_EQ(valueY(g, c.max, c.min, c.v), c.y) << c.max << " " << c.min << " " << c.v;
}

// A recorded day as the readout sees it: one sample every 10 s from 00:23:00.
std::vector<_tagSTRUCT_DATA> readoutDay() {
    std::vector<_tagSTRUCT_DATA> day;
    for (int i = 0; i < 6; ++i) {
        _tagSTRUCT_DATA d;
        d.connected = i == 4 ? 0 : 1; // the relay away for one sample
        const int t = 23 * 60 + 10 * i;
        d.time.wHour = static_cast<uint16_t>(t / 3600);
        d.time.wMinute = static_cast<uint16_t>(t / 60 % 60);
        d.time.wSecond = static_cast<uint16_t>(t % 60);
        d.values[0] = i == 4 ? 0 : 100 * i;   // iF1 in tenths
        d.values[29] = i < 2 ? 65535 : 12 - i; // tOP: not counting, then counting down
        day.push_back(d);
    }
    return day;
}

TEST(CursorReadout, TheSampleInForceAtTheCursorsTime) {
    const auto day = readoutDay();
    struct Case {
        double t;
        int index; // -1: none
    } cases[] = {
        {1379, -1}, {1380, 0}, {1389.9, 0}, {1393, 1}, {1430, 5}, {1439, 5}, {1440, -1}, {86399, -1},
    };
    for (const Case& c : cases) {
        const std::optional<size_t> i = sampleInForce(day, c.t);
        EXPECT_EQ(i ? static_cast<int>(*i) : -1, c.index) << c.t;
    }
    EXPECT_FALSE(sampleInForce({}, 1000));
}

TEST(CursorReadout, RecordedValueInDisplayUnitsNieForAnIdleCountdownAndTheLinkGap) {
    const auto day = readoutDay();
    const ReadoutQuantity iF1{0, "iF1", 10}, tOP{29, "tOP", 1}, none{-1, "", 1};
    EXPECT_EQ(readoutText(day[0], iF1), "iF1 0.0");
    EXPECT_EQ(readoutText(day[3], iF1), "iF1 30.0");
    EXPECT_EQ(readoutText(day[1], tOP), "tOP Nie"); // 65535: no countdown running
    EXPECT_EQ(readoutText(day[3], tOP), "tOP 9");
    EXPECT_EQ(readoutText(day[4], iF1), "iF1 bez połączenia");
    EXPECT_EQ(readoutText(day[3], ReadoutQuantity{7, "iM1", 100}), "iM1 0.00");
    EXPECT_EQ(readoutText(day[3], none), " ");
    // At exactly 900 the panel shows the restart delay as "Nie" and the waiting time as "900 s".
    _tagSTRUCT_DATA at900 = day[3];
    at900.values[30] = at900.values[31] = 900;
    EXPECT_EQ(readoutText(at900, ReadoutQuantity{30, "tAP", 1}), "tAP Nie");
    EXPECT_EQ(readoutText(at900, ReadoutQuantity{31, "ttP", 1}), "ttP 900");
}

TEST(ChartView, ReadoutsStackAboveTheCursorOrBelowNearTheTop) {
    const ChartGeometry g = ChartGeometry::forClient(1000, 400);
    const auto up = readoutBoxes(g, 200, {40, 50});
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0], (TextBox{959, 160, 999, 180}));
    EXPECT_EQ(up[1], (TextBox{949, 180, 999, 200})); // the last one ends at the cursor
    const auto down = readoutBoxes(g, 119, {40, 40});
    EXPECT_EQ(down[0].top, 122);
    EXPECT_EQ(down[1].top, 142);
}

TEST(ChartView, CursorTimeBoxFlipsAtTheRightEdge) {
    const ChartView v = chart();
    EXPECT_EQ(v.cursorTimeBox(500, 8), (TextBox{503, 0, 583, 20}));
    EXPECT_EQ(v.cursorTimeBox(950, 8), (TextBox{867, 0, 947, 20}));
}

TEST(ChartView, PanStepsByAColumnOrBySecondsNearTheEnds) {
    struct Case {
        double start, end;
        bool left;
        double newStart, newEnd;
    } cases[] = {
        {0, 86400, true, 0, 86400},          // whole day: nothing
        {0, 86400, false, 0, 86400},
        {3600, 7200, true, 3540, 7140},      // a column (60 s)
        {100, 3700, true, 99, 3699},         // within three columns of midnight: 1 s
        {3600, 7200, false, 3660, 7260},
        {82800, 86300, false, 82801, 86301}, // 86300 is not 3 columns below the end
        {82800, 86400, false, 82800, 86400},
    };
    for (const Case& c : cases) {
        ChartView v = chart();
        v.setView(c.start, c.end);
        c.left ? v.PanLeft() : v.PanRight();
        EXPECT_DOUBLE_EQ(v.ViewStart(), c.newStart) << c.start << (c.left ? " left" : " right");
        EXPECT_DOUBLE_EQ(v.ViewEnd(), c.newEnd) << c.start;
    }
}

TEST(ChartView, ZoomKeepsTheAnchorsPlaceAndStopsAt78Seconds) {
    ChartView v = chart();
    v.ZoomInAt(20); // anchor on the left edge: the start stays
    EXPECT_DOUBLE_EQ(v.ViewStart(), 0);
    EXPECT_NEAR(v.span(), 86400 / 1.3, 1e-6);
    v.ShowWholeDay();
    v.ZoomInAt(500); // the middle (p = 50)
    EXPECT_NEAR(v.ViewStart() + v.span() / 2, 43200, 1e-6);

    for (int i = 0; i < 100; ++i) v.ZoomInAt(500);
    EXPECT_LE(v.span(), 78.0);
    EXPECT_GT(v.span(), 78.0 / 1.3);
    const double start = v.ViewStart(), end = v.ViewEnd();
    v.ZoomInAt(500);
    EXPECT_EQ(v.ViewStart(), start);
    EXPECT_EQ(v.ViewEnd(), end);

    for (int i = 0; i < 100; ++i) v.ZoomOutAt(900);
    EXPECT_DOUBLE_EQ(v.ViewStart(), 0);
    EXPECT_DOUBLE_EQ(v.ViewEnd(), 86400);
    v.ZoomOutAt(500); // whole day: nothing
    EXPECT_DOUBLE_EQ(v.span(), 86400);
}

TEST(ChartView, ZoomToRangeWidensNarrowRangesTo60Seconds) {
    struct Case {
        double start, end;
        int x1, x2;
        double newStart, newEnd;
    } cases[] = {
        {0, 86400, 100, 420, 7200, 36000},     // columns 5..25 of 1440 s
        {0, 86400, 420, 100, 7200, 36000},     // either way round
        {3600, 3900, 500, 516, 3723, 3782},    // 3750..3755 widened by 27 s each way
        {0, 86400, 0, 0, 0, 30},               // at midnight: never before 00:00
        {86000, 86400, 980, 995, 86370, 86400}, // at the day's end the upper end stays
    };
    for (const Case& c : cases) {
        ChartView v = chart();
        v.setView(c.start, c.end);
        v.ZoomToRange(c.x1, c.x2);
        EXPECT_DOUBLE_EQ(v.ViewStart(), c.newStart) << c.x1 << ".." << c.x2;
        EXPECT_DOUBLE_EQ(v.ViewEnd(), c.newEnd) << c.x1 << ".." << c.x2;
    }
}

TEST(ChartView, CenterOnKeepsTheSpanAndPlacesTheCursor) {
    ChartView v = chart();
    v.setView(0, 3600);
    ChartPoint cursor;
    ASSERT_TRUE(v.CenterOn(1, 0, 0, &cursor));
    EXPECT_DOUBLE_EQ(v.ViewStart(), 1800);
    EXPECT_DOUBLE_EQ(v.ViewEnd(), 5400);
    EXPECT_EQ(cursor, (ChartPoint{20 + 480, 185}));
    EXPECT_EQ(v.cursorTimeText(cursor.x), "01:00:00");

    EXPECT_FALSE(v.CenterOn(25, 0, 0, &cursor));
    EXPECT_DOUBLE_EQ(v.ViewStart(), 1800);
    ASSERT_TRUE(v.CenterOn(0, 10, 0, &cursor)); // near midnight the view narrows, the moment stays centred
    EXPECT_DOUBLE_EQ(v.ViewStart(), 0);
    EXPECT_DOUBLE_EQ(v.ViewEnd(), 1200);
    EXPECT_EQ(cursor.x, 20 + 480);
    EXPECT_EQ(v.cursorTimeText(cursor.x), "00:10:00");
}

TEST(ChartView, CenterOnFromAWideViewShowsAnHourWithTheCursorOnTheMoment) {
    struct Case {
        int h, m, s;
        double start, end;
        const char* cursorTime;
    } cases[] = {
        {12, 0, 0, 41400, 45000, "12:00:00"}, // the middle of the day: an hour round it
        {0, 23, 13, 0, 2786, "00:23:13"},     // the first hour: narrower, still centred
        {0, 1, 7, 0, 134, "00:01:07"},        // a trip a minute after midnight, not on the left edge
        {0, 0, 10, 0, 78, "00:00:10"},        // at the zoom floor the view stays inside the day
        {23, 50, 0, 85200, 86400, "23:50:00"},
    };
    for (const Case& c : cases) {
        ChartView v = chart(); // the whole day
        ChartPoint cursor;
        ASSERT_TRUE(v.CenterOn(c.h, c.m, c.s, &cursor));
        EXPECT_DOUBLE_EQ(v.ViewStart(), c.start) << c.cursorTime;
        EXPECT_DOUBLE_EQ(v.ViewEnd(), c.end) << c.cursorTime;
        // The column's time, to the column's resolution of a minute.
        EXPECT_EQ(v.cursorTimeText(cursor.x).substr(0, 5), std::string(c.cursorTime).substr(0, 5)) << c.cursorTime;
    }
    ChartView narrow = chart();
    narrow.setView(1000, 1600); // ten minutes stay ten minutes
    ASSERT_TRUE(narrow.CenterOn(1, 0, 0));
    EXPECT_DOUBLE_EQ(narrow.span(), 600);
}

TEST(ChartView, ShowSpanOpensAtTheSecondsThatHoldTheSamples) {
    ChartView v = chart();
    v.ShowSpan(0, 86399);
    EXPECT_DOUBLE_EQ(v.ViewStart(), 0);
    EXPECT_DOUBLE_EQ(v.ViewEnd(), 86400);
    v.ShowSpan(83000, 83900); // today's recording so far
    EXPECT_DOUBLE_EQ(v.ViewStart(), 83000);
    EXPECT_DOUBLE_EQ(v.ViewEnd(), 83901);
    v.ShowSpan(86390, 86399); // a few samples before midnight: five minutes inside the day
    EXPECT_DOUBLE_EQ(v.ViewStart(), 86100);
    EXPECT_DOUBLE_EQ(v.ViewEnd(), 86400);
    v.ShowSpan(10, 10);
    EXPECT_DOUBLE_EQ(v.ViewStart(), 0);
    EXPECT_DOUBLE_EQ(v.ViewEnd(), 300);
}

TEST(ChartView, LabelsInHoursFromOneHourAndWithTheHourBelow) {
    struct Case {
        double start, end;
        int j;
        const char* label;
    } cases[] = {
        {0, 86400, 0, "godz.00:00"},   {0, 86400, 10, "godz.04:00"}, {0, 86400, 60, "godz.24:00"},
        {3600, 7200, 30, "godz.01:30"}, {3600, 7140, 30, "01:29:30"}, {3600, 3660, 60, "01:01:00"},
    };
    for (const Case& c : cases) {
        ChartView v = chart();
        v.setView(c.start, c.end);
        EXPECT_EQ(v.columnLabel(c.j), c.label) << c.start << " " << c.end << " " << c.j;
    }
    const ChartView v = chart();
    EXPECT_EQ(v.columnLabelBox(0, 10), (TextBox{0, 382, 100, 400}));     // moved inside on the left
    EXPECT_EQ(v.columnLabelBox(30, 10), (TextBox{450, 382, 550, 400}));
    EXPECT_EQ(v.columnLabelBox(60, 10), (TextBox{900, 382, 1000, 400})); // and on the right
}

} // namespace
} // namespace relvo7::history
