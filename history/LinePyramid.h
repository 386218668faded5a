#pragma once
// The channel lines of a loaded day without walking every sample at every
// zoom or pan. For each quantity shown, a pyramid of summaries is built once
// (each level halves the samples, from buckets of 8 up to the whole day);
// a view then reads, for each pixel column, the few buckets that make up the
// column's samples, and draws at most three segments there: the line into
// the column, the span of the points before the column's first break, and
// the span from the plot bottom of the points after it. Those are the same
// pixels as drawing every sample as its own line (ChartLines.h), gaps of the
// countdowns included: a bucket of idle samples only is a gap, a bucket
// mixing idle and values draws the values.
//
// The summaries keep raw values, not rows: a row is a monotone function of
// the value, so the same pyramid serves every scale. Samples whose times run
// backwards (a clock put back during a recording) cannot be split into
// columns by time; such a day is drawn by the sample walk instead.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ChartLines.h"

namespace relvo7::history {

// What a run of samples draws in one pixel column, whatever the scale.
struct LineSummary {
    struct Span {
        int32_t low = INT32_MAX, high = INT32_MIN;
        bool empty() const { return low > high; }
        void add(int32_t v) { low = v < low ? v : low, high = v > high ? v : high; }
        void add(const Span& s) { low = s.low < low ? s.low : low, high = s.high > high ? s.high : high; }
    };
    Span head;               // points before the first break
    Span tail;               // points after the first break (each joined to the plot bottom)
    int32_t firstPoint = 0;  // value of the first sample that is not a gap, when a point
    int32_t lastPoint = 0;   // value of the last sample, when a point
    uint8_t samples = 0;     // 0 for an empty run, else 1
    SampleMark first = SampleMark::Gap, firstSolid = SampleMark::Gap, last = SampleMark::Gap;
    bool broken = false;     // a break among the samples

    bool empty() const { return samples == 0; }
    // The sample after the run's last.
    void append(SampleMark mark, int32_t value) {
        if (samples == 0) samples = 1, first = mark;
        if (mark == SampleMark::Point) {
            if (firstSolid == SampleMark::Gap) firstSolid = SampleMark::Point, firstPoint = value;
            (broken ? tail : head).add(value);
            lastPoint = value;
        } else if (mark == SampleMark::Break) {
            if (firstSolid == SampleMark::Gap) firstSolid = SampleMark::Break;
            broken = true;
        }
        last = mark;
    }
    // The run that follows this one.
    void append(const LineSummary& later) {
        if (later.empty()) return;
        if (empty()) {
            *this = later;
            return;
        }
        if (firstSolid == SampleMark::Gap) firstSolid = later.firstSolid, firstPoint = later.firstPoint;
        if (broken) {
            tail.add(later.head);
            tail.add(later.tail);
        } else {
            head.add(later.head);
            tail = later.tail;
        }
        broken = broken || later.broken;
        last = later.last;
        lastPoint = later.lastPoint;
    }
};

// The pixel columns' lines from `n` entries (samples, or runs of samples)
// whose times are in order: timeOf(i) the time of entry i, summaryOf(b, e) the
// LineSummary of entries [b, e). At most three segments a column (see above).
template <class TimeOf, class SummaryOf>
std::vector<Segment> columnLine(const ChartView& view, size_t n, TimeOf timeOf, SummaryOf summaryOf, int32_t max,
                                int32_t min) {
    std::vector<Segment> out;
    const ChartGeometry& g = view.geometry();
    auto columnOf = [&](size_t i) { return view.sampleX(timeOf(i)); };
    auto row = [&](int32_t v) { return valueY(g, max, min, v); };
    // First entry after `i` outside column x (times in order, so columns too):
    // doubling steps, then halving, as a column holds from one to thousands.
    auto columnEnd = [&](size_t i, int x) {
        size_t inside = i, step = 1;
        while (inside + step < n && columnOf(inside + step) <= x) inside += step, step *= 2;
        for (; step > 0; step /= 2)
            if (inside + step < n && columnOf(inside + step) <= x) inside += step;
        return inside + 1;
    };
    // The entries left of the plot draw nothing; the last of them places the pen.
    size_t firstDrawn = 0;
    for (size_t count = n; count > 0;) { // partition point of "column <= plot left"
        const size_t half = count / 2;
        if (columnOf(firstDrawn + half) <= g.plotLeft) firstDrawn += half + 1, count -= half + 1;
        else count = half;
    }
    LinePen pen;
    if (firstDrawn > 0) {
        const size_t i = firstDrawn - 1;
        const LineSummary before = summaryOf(i, i + 1);
        switch (before.last) {
        case SampleMark::Break: pen = {view.x(timeOf(i)), g.plotBottom, false}; break;
        case SampleMark::Point: pen = {columnOf(i), row(before.lastPoint), false}; break;
        case SampleMark::Gap: break;
        }
    }
    for (size_t i = firstDrawn; i < n;) {
        const int x = columnOf(i);
        if (x >= g.plotRight) break;
        const size_t end = columnEnd(i, x);
        const LineSummary s = summaryOf(i, end);
        if (s.firstSolid == SampleMark::Point) {
            // The line into the column (or the point alone after a gap), then
            // the points up to the first break as one vertical span.
            LinePen entry = pen;
            if (s.first == SampleMark::Gap) entry.lifted = true;
            out.push_back(entry.to(x, row(s.firstPoint)));
            const int top = row(s.head.high), bottom = row(s.head.low);
            if (top != bottom) out.push_back({x, top, x, bottom});
        }
        if (!s.tail.empty()) // after a break every point is joined to the plot bottom
            out.push_back({x, std::min(row(s.tail.high), g.plotBottom), x, std::max(row(s.tail.low), g.plotBottom)});
        switch (s.last) {
        case SampleMark::Point: pen = {x, row(s.lastPoint), false}; break;
        case SampleMark::Break: pen = {x, g.plotBottom, false}; break;
        case SampleMark::Gap: pen.lifted = true; break;
        }
        i = end;
    }
    return out;
}

// Adds to `levels` (whose last holds the finest summaries) each coarser level,
// every entry the two below it joined, until a level holds one entry.
void stackSummaryLevels(std::vector<std::vector<LineSummary>>& levels);

// The pyramid of one quantity over the samples.
class LinePyramid {
public:
    // `values` of the quantity for each sample, `breaks` 1 where a sample breaks
    // the line, 2 where the pen is lifted (nothing recorded before it: a span's gap).
    LinePyramid(std::vector<int32_t> values, int quantity, const std::vector<uint8_t>& breaks);
    // Summary of samples [begin, end).
    LineSummary summary(size_t begin, size_t end) const;
    SampleMark mark(size_t i) const { return marks_[i]; }
    int32_t value(size_t i) const { return values_[i]; }
    // Over all samples, as the channel scales count them.
    const ValueRange& range() const { return range_; }

private:
    static constexpr int kBucketShift = 3; // level 0 holds buckets of 8 samples
    std::vector<int32_t> values_;
    std::vector<SampleMark> marks_;
    ValueRange range_;
    std::vector<std::vector<LineSummary>> levels_;
};

// The loaded day's lines: the sample times, and the pyramid of each quantity
// built when a channel first shows it.
class DayLines {
public:
    // After the samples changed (opened, appended to, cleared); null for none.
    // The samples must stay as they are until the next reset. `times` (a
    // span's seconds) replace the samples' seconds of day, and a sample whose
    // `lifts` is 2 is a gap (nothing recorded there), when given.
    void reset(const std::vector<_tagSTRUCT_DATA>* samples, const std::vector<int>* times = nullptr,
               const std::vector<uint8_t>* lifts = nullptr);
    // Differs after every reset, across all DayLines (what a chart layer was drawn from).
    uint64_t generation() const { return generation_; }
    bool timesInOrder();

    // Builds the pyramids of the quantities that have none yet, reading their
    // values in one pass over the samples (a day is 18 MB, each value a cache
    // line of its record), and drops those of quantities no channel shows.
    void prepare(const ChannelQuantities& quantities);

    // The channel scales of the samples (computeChannelScales from the
    // pyramids' values, which lie together rather than one per record).
    ChannelScales scales(const ChannelQuantities& quantities, const int32_t* dividers);

    std::vector<Segment> channelLine(const ChartView& view, int quantity, int32_t max, int32_t min);
    ChannelSegments segments(const ChartView& view, const ChannelQuantities& quantities,
                             const std::array<int32_t, kChannelCount>& maxima,
                             const std::array<int32_t, kChannelCount>& minima);

private:
    const LinePyramid& pyramid(int quantity);

    const std::vector<_tagSTRUCT_DATA>* samples_ = nullptr;
    const std::vector<int>* givenTimes_ = nullptr;
    const std::vector<uint8_t>* lifts_ = nullptr;
    std::vector<int> times_;
    std::vector<uint8_t> breaks_;
    bool timed_ = false; // times_ and breaks_ read
    bool ordered_ = true;
    uint64_t generation_ = 0;
    std::array<std::unique_ptr<LinePyramid>, kDayFileValueCount> pyramids_;
};

} // namespace relvo7::history
