// The channel layers: the column form of the lines gives the same pixels as
// drawing every sample as its own segment, and the pen rules (breaks, samples
// before the view, the plot's edges) hold on a small fixture.
#include <gtest/gtest.h>

#include "BrowserFixtures.h"
#include "ChartLayers.h"

namespace relvo7::history {
namespace {

using test::sampleAt;

const std::array<QRgb, 5> kColours = {qRgb(81, 178, 67), qRgb(220, 52, 48), qRgb(227, 175, 48), qRgb(67, 231, 235),
                                      qRgb(111, 58, 57)};

struct Drawn {
    ChannelSegments segments;
    ChartLayers layers;
};

Drawn draw(const std::vector<_tagSTRUCT_DATA>& samples, const ChartView& view, const ChannelQuantities& q,
           const std::array<int32_t, 5>& max, const std::array<int32_t, 5>& min, LineDetail detail) {
    const ChartGeometry& g = view.geometry();
    Drawn d{channelSegments(samples, view, q, max, min, detail), ChartLayers(QSize(g.clientWidth, g.clientHeight))};
    d.layers.drawAll(d.segments, kColours, detail);
    return d;
}

// First differing pixel, for the message.
std::string firstDifference(const QImage& a, const QImage& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return std::to_string(x) + "," + std::to_string(y);
    return "none";
}

TEST(ChartLayers, ColumnFormDrawsTheSamePixelsAsEverySample) {
    const auto day = test::wanderingDay(1);
    const ChannelQuantities q = {0, 1, 2, 20, 0};
    const std::array<int32_t, 5> max = {900, 600, 700, 300, 500}; // channel 5 clipped above its scale
    const std::array<int32_t, 5> min = {0, 0, 0, -200, 0};
    struct ViewCase {
        const char* name;
        double start, end;
    } views[] = {
        {"whole day", 0, 86400}, {"morning", 21600, 43200}, {"the break", 35000, 38000},
        {"ten minutes", 36000 + 1700, 36000 + 2300}, {"78 s", 50000, 50078}, {"evening", 80000, 86400},
    };
    for (const QSize size : {QSize(1000, 400), QSize(640, 230)}) {
        for (const ViewCase& c : views) {
            ChartView view(ChartGeometry::forClient(size.width(), size.height()));
            view.setView(c.start, c.end);
            const Drawn literal = draw(day, view, q, max, min, LineDetail::EverySample);
            const Drawn folded = draw(day, view, q, max, min, LineDetail::Columns);
            for (int k = 0; k < 5; ++k) {
                EXPECT_TRUE(literal.layers.layer(k) == folded.layers.layer(k))
                    << c.name << " " << size.width() << " channel " << k + 1 << " first difference at "
                    << firstDifference(literal.layers.layer(k), folded.layers.layer(k));
            }
            if (c.start == 0 && c.end == 86400) {
                EXPECT_LT(folded.segments[0].size() * 10, literal.segments[0].size()) << "folding saves little";
            }
        }
    }
}

TEST(ChartLayers, SmallFixturePixels) {
    // 200 x 130: plot 20..190 x 10..110, columns of 2 px, rows of 10 px.
    ChartView view(ChartGeometry::forClient(200, 130));
    view.setView(3600, 7200); // 60 s a column
    std::vector<_tagSTRUCT_DATA> s = {sampleAt(0), sampleAt(3000), sampleAt(3600 + 600), sampleAt(3600 + 1200, 0),
                                      sampleAt(3600 + 1800)};
    for (auto& d : s) d.values[0] = 50; // half way up a 0..100 scale: y = 60
    s[2].values[0] = 100;               // y = 10
    const Drawn d = draw(s, view, {0, -1, -1, -1, -1}, {100, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, LineDetail::EverySample);

    // Sample 2 (before the view) sits on the left edge: not drawn itself, but
    // the line from there to sample 3 is. Sample 4 (no link) breaks the line,
    // so sample 5's line starts at the bottom at sample 4's time.
    const std::vector<Segment> expected = {{20, 60, 40, 10}, {60, 110, 80, 60}};
    EXPECT_EQ(d.segments[0], expected);
    const QImage& layer = d.layers.layer(0);
    EXPECT_EQ(layer.pixel(40, 10), kColours[0]);
    EXPECT_EQ(layer.pixel(30, 35), kColours[0]);   // the line's middle
    EXPECT_EQ(qAlpha(layer.pixel(50, 35)), 0);     // nothing between 40 and 60
    EXPECT_EQ(layer.pixel(70, 85), kColours[0]);
    EXPECT_EQ(qAlpha(layer.pixel(19, 60)), 0);
    for (int k = 1; k < 5; ++k) EXPECT_TRUE(d.segments[static_cast<size_t>(k)].empty());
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
