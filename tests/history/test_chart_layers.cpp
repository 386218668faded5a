// The channel layers: the column form and the pyramid give the same pixels as
// drawing every sample as its own segment, at every view the chart can reach,
// and the pen rules (breaks, gaps of an idle countdown, samples before the
// view, the plot's edges) hold on small fixtures.
#include <gtest/gtest.h>

#include "BrowserFixtures.h"
#include "ChartLayers.h"
#include "LinePyramid.h"

namespace relvo7::history {
namespace {

using test::sampleAt;

const std::array<QRgb, 5> kColours = {qRgb(81, 178, 67), qRgb(220, 52, 48), qRgb(227, 175, 48), qRgb(67, 231, 235),
                                      qRgb(111, 58, 57)};
constexpr int32_t kIdle = 65535; // a countdown that is not running

// The wandering day with two countdowns: tOP (idle above 600) and ttP (idle
// above 900) run for stretches of a few seconds to ten minutes, stop and start
// again inside one second or one pixel column, show single samples, run
// through the stretch without link; a few single samples without link too.
std::vector<_tagSTRUCT_DATA> countdownDay() {
    auto day = test::wanderingDay(1);
    uint32_t noise = 777;
    auto next = [&](uint32_t range) {
        noise = noise * 1664525u + 1013904223u;
        return (noise >> 8) % range;
    };
    int32_t tOP = kIdle, ttP = 901;
    for (size_t i = 0; i < day.size(); ++i) {
        _tagSTRUCT_DATA& d = day[i];
        if (tOP == kIdle && next(400) == 0) tOP = static_cast<int32_t>(next(601));
        else if (tOP != kIdle) tOP = tOP == 0 || next(90) == 0 ? kIdle : tOP - 1;
        if (ttP > 900 && next(150) == 0) ttP = static_cast<int32_t>(next(901));
        else if (ttP <= 900) ttP = next(20) == 0 ? 901 + static_cast<int32_t>(next(3)) * 50000 : std::max(0, ttP - 2);
        d.values[29] = tOP;
        d.values[31] = ttP;
        if (next(6000) == 0) d.connected = 0;
    }
    // Mornings of quick stops and starts: idle every other second, then
    // every third, inside every column at the whole day.
    for (size_t t = 3000; t < 3600; ++t) day[t].values[29] = t % 2 ? kIdle : 300;
    for (size_t t = 5000; t < 5600; ++t) day[t].values[29] = t % 3 ? kIdle : static_cast<int32_t>(t % 600);
    return day;
}

const ChannelQuantities kQuantities = {0, 29, 2, 20, 31};
const std::array<int32_t, 5> kMax = {500, 600, 700, 300, 899}; // channel 1 clipped above its scale
const std::array<int32_t, 5> kMin = {0, 0, 0, -200, 0};

ChartLayers drawn(const ChannelSegments& segments, const ChartView& view, LineDetail detail) {
    const ChartGeometry& g = view.geometry();
    ChartLayers layers(QSize(g.clientWidth, g.clientHeight));
    layers.drawAll(segments, kColours, detail);
    return layers;
}

// First differing pixel, for the message.
std::string firstDifference(const QImage& a, const QImage& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return std::to_string(x) + "," + std::to_string(y);
    return "none";
}

// The column form and the pyramid against every sample on one view.
void expectSamePixels(const std::vector<_tagSTRUCT_DATA>& day, DayLines& lines, const ChartView& view,
                      const std::string& where) {
    const ChartLayers literal =
        drawn(channelSegments(day, view, kQuantities, kMax, kMin, LineDetail::EverySample), view, LineDetail::EverySample);
    const ChartLayers columns =
        drawn(channelSegments(day, view, kQuantities, kMax, kMin, LineDetail::Columns), view, LineDetail::Columns);
    const ChartLayers pyramid = drawn(lines.segments(view, kQuantities, kMax, kMin), view, LineDetail::Columns);
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(literal.layer(k) == columns.layer(k))
            << "columns, " << where << ", channel " << k + 1 << ", first difference at "
            << firstDifference(literal.layer(k), columns.layer(k));
        EXPECT_TRUE(literal.layer(k) == pyramid.layer(k))
            << "pyramid, " << where << ", channel " << k + 1 << ", first difference at "
            << firstDifference(literal.layer(k), pyramid.layer(k));
    }
}

std::string viewText(const ChartView& v) {
    return std::to_string(v.ViewStart()) + ".." + std::to_string(v.ViewEnd());
}

TEST(ChartLayers, EveryZoomLevelDrawsTheSamePixelsAsEverySample) {
    const auto day = countdownDay();
    DayLines lines;
    lines.reset(&day);
    ASSERT_TRUE(lines.timesInOrder());
    ChartView view(ChartGeometry::forClient(880, 360)); // the dialog's chart
    // From the whole day in to the last zoom step, at the left edge, through
    // the stretch without link, and at the right edge; a pan at each level.
    for (const int anchor : {20, 437, 860}) {
        view.ShowWholeDay();
        while (true) {
            expectSamePixels(day, lines, view, "zoom at " + std::to_string(anchor) + " " + viewText(view));
            const double span = view.span();
            view.ZoomInAt(anchor);
            if (view.span() == span) break;
            if (anchor == 437) {
                view.PanRight();
                expectSamePixels(day, lines, view, "pan " + viewText(view));
            }
        }
        if (HasFailure()) return; // one failing sequence says enough
    }
}

TEST(ChartLayers, OtherViewsAndSizesDrawTheSamePixelsAsEverySample) {
    const auto day = countdownDay();
    DayLines lines;
    lines.reset(&day);
    struct ViewCase {
        const char* name;
        double start, end;
    } views[] = {
        {"whole day", 0, 86400},        {"morning", 21600, 43200}, {"stops and starts", 2900, 5700},
        {"the break", 35000, 38000},    {"ten minutes", 36000 + 1700, 36000 + 2300},
        {"78 s", 50000, 50078},         {"evening", 80000, 86400}, {"fractional", 1234.5, 9876.25},
    };
    for (const QSize size : {QSize(1000, 400), QSize(640, 230), QSize(100, 60)}) {
        for (const ViewCase& c : views) {
            ChartView view(ChartGeometry::forClient(size.width(), size.height()));
            view.setView(c.start, c.end);
            expectSamePixels(day, lines, view, std::string(c.name) + " " + std::to_string(size.width()));
        }
    }
    // Folding is what makes it fast: few segments at the whole day.
    const ChartView whole(ChartGeometry::forClient(1000, 400));
    const auto literal = channelSegments(day, whole, kQuantities, kMax, kMin, LineDetail::EverySample);
    const auto pyramid = lines.segments(whole, kQuantities, kMax, kMin);
    EXPECT_LT(pyramid[0].size() * 10, literal[0].size());
}

TEST(ChartLayers, DaysOfFewSamplesOrTimesRunningBackDrawTheSamePixels) {
    const auto whole = countdownDay();
    const ChartView view(ChartGeometry::forClient(640, 230));
    // Counts round the pyramid's buckets; every 97th second of a day.
    for (const size_t count : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{17}, size_t{891}}) {
        std::vector<_tagSTRUCT_DATA> day;
        for (size_t i = 0; i < count; ++i) day.push_back(whole[(i * 97) % whole.size()]);
        DayLines lines;
        lines.reset(&day);
        expectSamePixels(day, lines, view, std::to_string(count) + " samples");
    }
    // A clock put back during the recording: 10:00 to 11:00, then 09:30 again.
    std::vector<_tagSTRUCT_DATA> back(whole.begin() + 36000, whole.begin() + 39600);
    back.insert(back.end(), whole.begin() + 34200, whole.begin() + 37800);
    DayLines lines;
    lines.reset(&back);
    EXPECT_FALSE(lines.timesInOrder());
    ChartView near(ChartGeometry::forClient(640, 230));
    near.setView(33000, 40000);
    expectSamePixels(back, lines, near, "times running back");
}

TEST(ChartLayers, ScalesFromThePyramidsAreThoseOfTheRecords) {
    const auto day = countdownDay();
    int32_t dividers[kDayFileValueCount];
    for (int i = 0; i < kDayFileValueCount; ++i) dividers[i] = i % 2 ? 10 : 1;
    DayLines lines;
    lines.reset(&day);
    // Countdowns, a group sharing its maximum, a negative quantity, none.
    for (const ChannelQuantities& q : {kQuantities, ChannelQuantities{0, 1, 2, 31, -1}, ChannelQuantities{30, 20, -1, 0, 0}}) {
        const ChannelScales expected = computeChannelScales(day, q, dividers);
        const ChannelScales got = lines.scales(q, dividers);
        EXPECT_EQ(got.maxima, expected.maxima);
        EXPECT_EQ(got.minima, expected.minima);
        EXPECT_EQ(got.divisors, expected.divisors);
        EXPECT_EQ(got.maxFields, expected.maxFields);
    }
    DayLines none;
    none.reset(nullptr);
    EXPECT_FALSE(none.scales(kQuantities, dividers).maxFields);
}

TEST(ChartLayers, SmallFixturePixels) {
    // 200 x 130: plot 20..190 x 10..110, columns of 2 px, rows of 10 px.
    ChartView view(ChartGeometry::forClient(200, 130));
    view.setView(3600, 7200); // 60 s a column
    std::vector<_tagSTRUCT_DATA> s = {sampleAt(0), sampleAt(3000), sampleAt(3600 + 600), sampleAt(3600 + 1200, 0),
                                      sampleAt(3600 + 1800)};
    for (auto& d : s) d.values[0] = 50; // half way up a 0..100 scale: y = 60
    s[2].values[0] = 100;               // y = 10
    const auto segments = channelSegments(s, view, {0, -1, -1, -1, -1}, {100, 0, 0, 0, 0}, {0, 0, 0, 0, 0},
                                          LineDetail::EverySample);

    // Sample 2 (before the view) sits on the left edge: not drawn itself, but
    // the line from there to sample 3 is. Sample 4 (no link) breaks the line,
    // so sample 5's line starts at the bottom at sample 4's time.
    const std::vector<Segment> expected = {{20, 60, 40, 10}, {60, 110, 80, 60}};
    EXPECT_EQ(segments[0], expected);
    const ChartLayers layers = drawn(segments, view, LineDetail::EverySample);
    const QImage& layer = layers.layer(0);
    EXPECT_EQ(layer.pixel(40, 10), kColours[0]);
    EXPECT_EQ(layer.pixel(30, 35), kColours[0]);   // the line's middle
    EXPECT_EQ(qAlpha(layer.pixel(50, 35)), 0);     // nothing between 40 and 60
    EXPECT_EQ(layer.pixel(70, 85), kColours[0]);
    EXPECT_EQ(qAlpha(layer.pixel(19, 60)), 0);
    for (int k = 1; k < 5; ++k) EXPECT_TRUE(segments[static_cast<size_t>(k)].empty());
}

TEST(ChartLayers, AnIdleCountdownIsAGapNotASpike) {
    // 200 x 130 as above, 60 s a column from 01:00. tOP on a 0..600 scale
    // (100 raw a row): counting 600, 500, idle for three columns, a lone 300,
    // idle, 200 and 100; then in one column 400, idle, 300 (one line).
    ChartView view(ChartGeometry::forClient(200, 130));
    view.setView(3600, 7200);
    const std::vector<std::pair<int, int32_t>> tOP = {
        {3600, 600}, {3660, 600}, {3720, 500}, {3780, kIdle}, {3840, kIdle}, {3900, kIdle}, {3960, 300},
        {4020, kIdle}, {4080, 200}, {4140, 100}, {4200, kIdle}, {4800, 400}, {4810, kIdle}, {4820, 300},
    };
    std::vector<_tagSTRUCT_DATA> s;
    for (const auto& [t, v] : tOP) {
        s.push_back(sampleAt(t));
        s.back().values[29] = v;
    }
    const ChannelQuantities q = {29, -1, -1, -1, -1};
    const std::array<int32_t, 5> max = {600, 0, 0, 0, 0}, min = {};
    const auto literal = channelSegments(s, view, q, max, min, LineDetail::EverySample);
    const std::vector<Segment> expected = {
        {20, 10, 22, 10}, {22, 10, 24, 27}, // the first sample is a point (no rise from 0), 600, 500
        {32, 60, 32, 60},                    // 300 alone between idle samples: one pixel
        {36, 77, 36, 77}, {36, 77, 38, 94},  // 200 after a gap starts afresh, then 100
        {60, 44, 60, 44}, {60, 44, 60, 60},  // 400, idle and 300 inside one column: one line
    };
    EXPECT_EQ(literal[0], expected);
    // No row of the idle value anywhere: nothing above the plot's top.
    const ChartLayers layers = drawn(literal, view, LineDetail::EverySample);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 10; ++y) ASSERT_EQ(qAlpha(layers.layer(0).pixel(x, y)), 0) << x << "," << y;
    // A countdown that never runs has no scale and draws nothing.
    for (auto& d : s) d.values[29] = kIdle;
    int32_t dividers[kDayFileValueCount];
    std::fill(std::begin(dividers), std::end(dividers), 1);
    const ChannelScales scales = computeChannelScales(s, q, dividers);
    EXPECT_EQ(scales.maxima[0], 0);
    DayLines lines;
    lines.reset(&s);
    EXPECT_TRUE(lines.channelLine(view, 29, scales.maxima[0], scales.minima[0]).empty());
}

TEST(ChartLayers, ChannelsWithoutScaleDrawNothing) {
    ChartView view(ChartGeometry::forClient(300, 200));
    const auto day = test::wanderingDay(60);
    const auto d = channelSegments(day, view, {5, 0, -1, 0, 0}, {0, 0, 900, 900, 0}, {0, 0, 0, 0, 0},
                                   LineDetail::Columns);
    EXPECT_TRUE(d[0].empty()); // all zero
    EXPECT_TRUE(d[1].empty()); // no scale
    EXPECT_TRUE(d[2].empty()); // no quantity
    EXPECT_FALSE(d[3].empty());
}

} // namespace
} // namespace relvo7::history
