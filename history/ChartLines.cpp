#include "ChartLines.h"

#include <algorithm>

namespace relvo7::history {

namespace {

// Collects the segments of one channel. Folding: a vertical segment in the
// column of the current run that starts on the run's pixels only widens the
// run; the run is written as one vertical segment when something else comes.
// Lines are drawn without smoothing, ends included, so this gives the same
// pixels as the segments one by one.
class ColumnFolder {
public:
    ColumnFolder(std::vector<Segment>& out, bool fold) : out_(out), fold_(fold) {}

    void add(const Segment& s) {
        if (fold_ && inRun_ && s.x1 == runX_ && s.x2 == runX_ && s.y1 >= low_ && s.y1 <= high_) {
            low_ = std::min(low_, s.y2);
            high_ = std::max(high_, s.y2);
            return;
        }
        flush();
        out_.push_back(s);
        inRun_ = fold_;
        runX_ = s.x2;
        // The run starts with the pixels this segment draws in the column.
        low_ = high_ = s.y2;
        if (s.x1 == s.x2) low_ = std::min(s.y1, s.y2), high_ = std::max(s.y1, s.y2);
        drawnLow_ = low_;
        drawnHigh_ = high_;
    }

    void flush() {
        if (!inRun_) return;
        inRun_ = false;
        // What the run's first segment drew already need not be drawn again.
        if (low_ < drawnLow_ || high_ > drawnHigh_) out_.push_back({runX_, low_, runX_, high_});
    }

private:
    std::vector<Segment>& out_;
    bool fold_;
    bool inRun_ = false;
    int runX_ = 0, low_ = 0, high_ = 0, drawnLow_ = 0, drawnHigh_ = 0;
};

} // namespace

std::vector<Segment> channelLine(const std::vector<_tagSTRUCT_DATA>& samples, const ChartView& view, int q,
                                 int32_t max, int32_t min, LineDetail detail) {
    std::vector<Segment> out;
    if (!channelDrawn(q, max, min)) return out;
    const ChartGeometry& g = view.geometry();
    if (detail == LineDetail::EverySample) out.reserve(samples.size());
    ColumnFolder folder(out, detail == LineDetail::Columns);
    LinePen pen;
    for (size_t i = 0; i < samples.size(); ++i) {
        const _tagSTRUCT_DATA& d = samples[i];
        switch (sampleMark(d, q)) {
        case SampleMark::Break: pen = {view.x(sampleSecond(d)), g.plotBottom, false}; break;
        case SampleMark::Gap: pen.lifted = true; break;
        case SampleMark::Point: {
            const int x = view.sampleX(sampleSecond(d));
            const int y = valueY(g, max, min, d.values[q]);
            if (view.drawsAt(x)) folder.add(pen.to(x, y));
            pen = {x, y, false};
            break;
        }
        }
    }
    folder.flush();
    return out;
}

ChannelSegments channelSegments(const std::vector<_tagSTRUCT_DATA>& samples, const ChartView& view,
                                const ChannelQuantities& quantities, const std::array<int32_t, kChannelCount>& maxima,
                                const std::array<int32_t, kChannelCount>& minima, LineDetail detail) {
    ChannelSegments segments;
    for (size_t k = 0; k < kChannelCount; ++k)
        segments[k] = channelLine(samples, view, quantities[k], maxima[k], minima[k], detail);
    return segments;
}

} // namespace relvo7::history
