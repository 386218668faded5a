#include "LinePyramid.h"

#include <algorithm>
#include <atomic>
#include <bit>

namespace relvo7::history {

LinePyramid::LinePyramid(std::vector<int32_t> values, int quantity, const std::vector<uint8_t>& breaks)
    : values_(std::move(values)), marks_(values_.size()) {
    const size_t n = values_.size();
    if (quantity == kQuantity_tOP || quantity == kQuantity_tAP || quantity == kQuantity_ttP) {
        for (size_t i = 0; i < n; ++i) {
            range_.add(scaledValue(quantity, values_[i]));
            marks_[i] = breaks[i]                              ? SampleMark::Break
                        : countdownIdle(quantity, values_[i]) ? SampleMark::Gap
                                                               : SampleMark::Point;
        }
    } else {
        // No idle range: a loop the compiler makes wide.
        int32_t high = 0, low = 0;
        for (size_t i = 0; i < n; ++i) {
            high = std::max(high, values_[i]);
            low = std::min(low, values_[i]);
            marks_[i] = breaks[i] ? SampleMark::Break : SampleMark::Point;
        }
        range_ = {high, low};
    }
    constexpr size_t bucket = size_t{1} << kBucketShift;
    std::vector<LineSummary> level(n / bucket);
    for (size_t j = 0; j < level.size(); ++j) {
        const size_t from = j * bucket;
        LineSummary& s = level[j];
        bool points = true;
        for (size_t i = from; i < from + bucket; ++i) points = points && marks_[i] == SampleMark::Point;
        if (!points) {
            for (size_t i = from; i < from + bucket; ++i) s.append(marks_[i], values_[i]);
            continue;
        }
        // The usual bucket: eight points.
        const auto [low, high] = std::minmax_element(values_.begin() + static_cast<std::ptrdiff_t>(from),
                                                     values_.begin() + static_cast<std::ptrdiff_t>(from + bucket));
        s.samples = 1;
        s.first = s.firstSolid = s.last = SampleMark::Point;
        s.firstPoint = values_[from];
        s.lastPoint = values_[from + bucket - 1];
        s.head.low = *low;
        s.head.high = *high;
    }
    levels_.push_back(std::move(level));
    while (levels_.back().size() >= 2) {
        const std::vector<LineSummary>& below = levels_.back();
        std::vector<LineSummary> above(below.size() / 2);
        for (size_t j = 0; j < above.size(); ++j) {
            above[j] = below[2 * j];
            above[j].append(below[2 * j + 1]);
        }
        levels_.push_back(std::move(above));
    }
}

LineSummary LinePyramid::summary(size_t begin, size_t end) const {
    constexpr size_t bucket = size_t{1} << kBucketShift;
    LineSummary s;
    size_t i = begin;
    while (i < end) {
        const size_t left = end - i;
        if (i % bucket != 0 || left < bucket) {
            s.append(marks_[i], values_[i]);
            ++i;
            continue;
        }
        // The largest bucket that starts at i and ends by `end`.
        const int alignment = i == 0 ? 63 : std::countr_zero(i);
        const int fits = std::bit_width(left) - 1;
        const int level = std::min({alignment, fits, static_cast<int>(levels_.size()) - 1 + kBucketShift}) -
                          kBucketShift;
        s.append(levels_[static_cast<size_t>(level)][i >> (level + kBucketShift)]);
        i += size_t{1} << (level + kBucketShift);
    }
    return s;
}

void DayLines::reset(const std::vector<_tagSTRUCT_DATA>* samples) {
    static std::atomic<uint64_t> generations{0};
    generation_ = ++generations;
    samples_ = samples;
    for (auto& p : pyramids_) p.reset();
    times_.clear();
    breaks_.clear();
    timed_ = false;
    ordered_ = true;
}

bool DayLines::timesInOrder() {
    prepare({kNoQuantity, kNoQuantity, kNoQuantity, kNoQuantity, kNoQuantity});
    return ordered_;
}

void DayLines::prepare(const ChannelQuantities& quantities) {
    std::vector<int> wanted;
    for (int q = 0; q < kDayFileValueCount; ++q) {
        const bool shown = std::find(quantities.begin(), quantities.end(), q) != quantities.end();
        if (!shown) pyramids_[static_cast<size_t>(q)].reset();
        else if (!pyramids_[static_cast<size_t>(q)]) wanted.push_back(q);
    }
    if (!samples_ || (timed_ && wanted.empty())) return;
    // One pass over the records for the times and every value wanted.
    const size_t n = samples_->size();
    const bool timing = !timed_;
    if (timing) times_.resize(n), breaks_.resize(n);
    std::vector<std::vector<int32_t>> values(wanted.size(), std::vector<int32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const _tagSTRUCT_DATA& d = (*samples_)[i];
        if (timing) {
            times_[i] = sampleSecond(d);
            breaks_[i] = d.connected == 0;
            if (i > 0 && times_[i] < times_[i - 1]) ordered_ = false;
        }
        for (size_t w = 0; w < wanted.size(); ++w) values[w][i] = d.values[wanted[w]];
    }
    timed_ = true;
    for (size_t w = 0; w < wanted.size(); ++w)
        pyramids_[static_cast<size_t>(wanted[w])] = std::make_unique<LinePyramid>(std::move(values[w]), wanted[w], breaks_);
}

const LinePyramid& DayLines::pyramid(int quantity) {
    if (!pyramids_[static_cast<size_t>(quantity)]) {
        ChannelQuantities also{quantity, kNoQuantity, kNoQuantity, kNoQuantity, kNoQuantity};
        // Keep the others: only this one is added.
        for (int q = 0, k = 1; q < kDayFileValueCount && k < kChannelCount; ++q)
            if (pyramids_[static_cast<size_t>(q)]) also[static_cast<size_t>(k++)] = q;
        prepare(also);
    }
    return *pyramids_[static_cast<size_t>(quantity)];
}

std::vector<Segment> DayLines::channelLine(const ChartView& view, int q, int32_t max, int32_t min) {
    std::vector<Segment> out;
    if (!channelDrawn(q, max, min) || !samples_ || samples_->empty()) return out;
    const LinePyramid& p = pyramid(q);
    if (!ordered_) return history::channelLine(*samples_, view, q, max, min, LineDetail::Columns);
    const ChartGeometry& g = view.geometry();
    const size_t n = times_.size();
    auto columnOf = [&](size_t i) { return view.sampleX(times_[i]); };
    auto row = [&](int32_t v) { return valueY(g, max, min, v); };
    // First sample after `i` outside column x (times in order, so columns too):
    // doubling steps, then halving, as a column holds from one to a hundred samples.
    auto columnEnd = [&](size_t i, int x) {
        size_t inside = i, step = 1;
        while (inside + step < n && columnOf(inside + step) <= x) inside += step, step *= 2;
        for (; step > 0; step /= 2)
            if (inside + step < n && columnOf(inside + step) <= x) inside += step;
        return inside + 1;
    };

    // The samples left of the plot draw nothing; the last of them places the pen.
    const size_t firstDrawn = static_cast<size_t>(
        std::partition_point(times_.begin(), times_.end(), [&](int t) { return view.sampleX(t) <= g.plotLeft; }) -
        times_.begin());
    LinePen pen;
    if (firstDrawn > 0) {
        const size_t i = firstDrawn - 1;
        switch (p.mark(i)) {
        case SampleMark::Break: pen = {view.x(times_[i]), g.plotBottom, false}; break;
        case SampleMark::Point: pen = {columnOf(i), row(p.value(i)), false}; break;
        case SampleMark::Gap: break;
        }
    }
    for (size_t i = firstDrawn; i < n;) {
        const int x = columnOf(i);
        if (x >= g.plotRight) break;
        const size_t end = columnEnd(i, x);
        const LineSummary s = p.summary(i, end);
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

ChannelScales DayLines::scales(const ChannelQuantities& quantities, const int32_t* dividers) {
    std::array<ValueRange, kChannelCount> ranges{};
    if (!samples_ || samples_->empty()) return channelScalesFromRanges(ranges, quantities, dividers, false);
    prepare(quantities);
    for (size_t k = 0; k < kChannelCount; ++k)
        if (quantities[k] >= 0 && quantities[k] < kDayFileValueCount) ranges[k] = pyramid(quantities[k]).range();
    return channelScalesFromRanges(ranges, quantities, dividers, true);
}

ChannelSegments DayLines::segments(const ChartView& view, const ChannelQuantities& quantities,
                                   const std::array<int32_t, kChannelCount>& maxima,
                                   const std::array<int32_t, kChannelCount>& minima) {
    prepare(quantities);
    ChannelSegments segments;
    for (size_t k = 0; k < kChannelCount; ++k) segments[k] = channelLine(view, quantities[k], maxima[k], minima[k]);
    return segments;
}

} // namespace relvo7::history
