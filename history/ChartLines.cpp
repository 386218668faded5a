#include "ChartLines.h"

namespace relvo7::history {

namespace {

// Collects the segments of one channel, folding the steps inside one column.
class ColumnFolder {
public:
    ColumnFolder(std::vector<Segment>& out, bool fold) : out_(out), fold_(fold) {}

    void moveTo(int x, int y) {
        flush();
        penX_ = x;
        penY_ = y;
    }

    void lineTo(int x, int y) {
        if (fold_ && inRun_ && x == runX_) {
            ++count_;
            if (y < minY_) minY_ = y, minAt_ = count_;
            if (y > maxY_) maxY_ = y, maxAt_ = count_;
            lastY_ = y;
        } else {
            flush();
            out_.push_back({penX_, penY_, x, y});
            if (fold_) {
                inRun_ = true;
                runX_ = x;
                firstY_ = minY_ = maxY_ = lastY_ = y;
                count_ = minAt_ = maxAt_ = 0;
            }
        }
        penX_ = x;
        penY_ = y;
    }

    void flush() {
        if (!inRun_) return;
        inRun_ = false;
        if (count_ == 0) return;
        // first -> the extremes in the order they came -> last.
        const int a = minAt_ <= maxAt_ ? minY_ : maxY_;
        const int b = minAt_ <= maxAt_ ? maxY_ : minY_;
        int prev = firstY_;
        for (const int y : {a, b, lastY_}) {
            if (y == prev) continue;
            out_.push_back({runX_, prev, runX_, y});
            prev = y;
        }
    }

private:
    std::vector<Segment>& out_;
    bool fold_;
    int penX_ = 0, penY_ = 0;
    bool inRun_ = false;
    int runX_ = 0, firstY_ = 0, minY_ = 0, maxY_ = 0, lastY_ = 0;
    int count_ = 0, minAt_ = 0, maxAt_ = 0;
};

} // namespace

ChannelSegments channelSegments(const std::vector<_tagSTRUCT_DATA>& samples, const ChartView& view,
                                const ChannelQuantities& quantities, const std::array<int32_t, kChannelCount>& maxima,
                                const std::array<int32_t, kChannelCount>& minima, LineDetail detail) {
    ChannelSegments segments;
    const ChartGeometry& g = view.geometry();
    for (int k = 0; k < kChannelCount; ++k) {
        const auto kk = static_cast<size_t>(k);
        const int q = quantities[kk];
        if (q < 0 || q >= kDayFileValueCount || (maxima[kk] == 0 && minima[kk] == 0)) continue;
        std::vector<Segment>& out = segments[kk];
        if (detail == LineDetail::EverySample) out.reserve(samples.size());
        ColumnFolder pen(out, detail == LineDetail::Columns);
        for (size_t i = 0; i < samples.size(); ++i) {
            const _tagSTRUCT_DATA& d = samples[i];
            const int t = sampleSecond(d);
            if (i == 0 || d.connected == 0) {
                pen.moveTo(view.x(t), g.plotBottom);
                continue;
            }
            const int x = view.sampleX(t);
            const int y = valueY(g, maxima[kk], minima[kk], d.values[q]);
            if (view.drawsAt(x)) pen.lineTo(x, y);
            else pen.moveTo(x, y);
        }
        pen.flush();
    }
    return segments;
}

} // namespace relvo7::history
